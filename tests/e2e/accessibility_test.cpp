// The viewer as a screen reader meets it: the real znv on a private X
// server, read and driven through AT-SPI from this process (a client of
// the accessibility bus, which ctest starts on a session bus of the
// test's own). The channel list is a tree of its groups and channels;
// selecting a channel through the Selection interface selects it in the
// window, its "activate" action plays it, and what the keyboard does to
// the list is heard as AT-SPI events.
#include <atspi/atspi.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "tests/support/Desktop.h"
#include "tests/support/DirectorySite.h"
#include "tests/support/LocalServer.h"

namespace {

// ---- Reading AT-SPI objects ----

struct Unref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

std::string Take(gchar* text) {
  std::string taken = text ? text : "";
  g_free(text);
  return taken;
}

std::string Name(AtspiAccessible* a) { return Take(atspi_accessible_get_name(a, nullptr)); }
std::string Description(AtspiAccessible* a) { return Take(atspi_accessible_get_description(a, nullptr)); }
AtspiRole Role(AtspiAccessible* a) { return atspi_accessible_get_role(a, nullptr); }
int ChildCount(AtspiAccessible* a) { return atspi_accessible_get_child_count(a, nullptr); }
Accessible Child(AtspiAccessible* a, int i) { return Accessible(atspi_accessible_get_child_at_index(a, i, nullptr)); }

bool Has(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool has = set && atspi_state_set_contains(set, state);
  if (set) g_object_unref(set);
  return has;
}

std::string Attribute(AtspiAccessible* a, const char* name) {
  GHashTable* attributes = atspi_accessible_get_attributes(a, nullptr);
  if (!attributes) return {};
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
  std::string found = value ? value : "";
  g_hash_table_unref(attributes);
  return found;
}

// The names of a row's actions, in order.
std::vector<std::string> Actions(AtspiAccessible* a) {
  std::vector<std::string> names;
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  if (!action) return names;
  for (int i = 0, n = atspi_action_get_n_actions(action, nullptr); i < n; ++i)
    names.push_back(Take(atspi_action_get_action_name(action, i, nullptr)));
  g_object_unref(action);
  return names;
}

bool DoAction(AtspiAccessible* a, const std::string& name) {
  const std::vector<std::string> names = Actions(a);
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  const bool done = atspi_action_do_action(action, static_cast<int>(it - names.begin()), nullptr);
  g_object_unref(action);
  return done;
}

// The centre of an object on the screen.
POINT Centre(AtspiAccessible* a) {
  AtspiComponent* component = atspi_accessible_get_component_iface(a);
  if (!component) return {-1, -1};
  AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(component);
  if (!r) return {-1, -1};
  const POINT centre{r->x + r->width / 2, r->y + r->height / 2};
  g_free(r);
  return centre;
}

// The first object of `role` named `name` at or under `a`; the web view's
// document and lists that keep their own rows are not looked into.
Accessible Find(AtspiAccessible* a, AtspiRole role, const std::string& name, int depth = 0) {
  if (Role(a) == role && Name(a) == name) return Accessible(ATSPI_ACCESSIBLE(g_object_ref(a)));
  if (depth > 24 || Has(a, ATSPI_STATE_MANAGES_DESCENDANTS)) return nullptr;
  for (int i = 0, n = ChildCount(a); i < n && n < 100; ++i)
    if (Accessible child = Child(a, i))
      if (Accessible found = Find(child.get(), role, name, depth + 1)) return found;
  return nullptr;
}

// The events heard while the loop runs, as "type name".
struct Heard {
  std::vector<std::string> events;
  bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

void Hear(AtspiEvent* event, void* data) {
  const std::string name = event->source ? Name(event->source) : "";
  std::string type = event->type;
  // A state change says which way it went.
  if (type.starts_with("object:state-changed:")) type += event->detail1 ? "+" : "-";
  static_cast<Heard*>(data)->events.push_back(type + " " + name);
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

constexpr const char* kHeard[] = {"object:state-changed:focused", "object:state-changed:selected",
                                  "object:state-changed:expanded", "object:selection-changed",
                                  "object:active-descendant-changed"};

// Runs the client's loop, where events arrive, until `condition` holds.
bool PumpUntil(const std::function<bool()>& condition) {
  return Desktop::WaitFor([&] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return condition();
  });
}

// ---- The viewer ----

class Accessibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(atspi_init(), 0) << "no accessibility bus"; }
  static void TearDownTestSuite() { atspi_exit(); }

  void SetUp() override {
    server.Get("/index.asp", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(DirectoryListing(), "text/html; charset=gbk");
    });
    ServeChannelPages(server, played);
    // Short: the accessibility bridge makes a socket under the cache folder.
    const std::string home = ::testing::TempDir() + "znv-a11y-" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ASSERT_TRUE(desktop.Start());
    // The pointer stays off the list: a hovered row has colours of its own.
    ASSERT_TRUE(Desktop::Xdotool({"mousemove", "0", "0"}));
    ASSERT_TRUE(desktop.Launch({ZNV_PATH, "--directory", server.Url("/"), "--notice", server.Url("/notice")}));
    ASSERT_TRUE(Desktop::WaitFor([&] { return (app = FindApp()) != nullptr; })) << "znv is not on the bus";
    ASSERT_TRUE(Desktop::WaitFor([&] {
      list = Find(app.get(), ATSPI_ROLE_TREE, "频道列表");
      return list && ChildCount(list.get()) == 2;
    })) << "no channel list with its two groups";
  }

  // The application whose process is the viewer.
  Accessible FindApp() {
    Accessible desktopObject(atspi_get_desktop(0));
    for (int i = 0, n = ChildCount(desktopObject.get()); i < n; ++i)
      if (Accessible a = Child(desktopObject.get(), i);
          a && atspi_accessible_get_process_id(a.get(), nullptr) == static_cast<guint>(desktop.LastLaunched()))
        return a;
    return nullptr;
  }

  Accessible Row(int i) { return Child(list.get(), i); }

  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int i = 0, n = ChildCount(list.get()); i < n; ++i) names.push_back(Name(Row(i).get()));
    return names;
  }

  std::atomic<int> played{0};
  LocalServer server;
  Desktop desktop;
  Accessible app, list;
};

TEST_F(Accessibility, the_tree_holds_the_groups_and_channels_and_their_actions_act) {
  // Every answer read afresh right after each action, not from what the
  // client kept, which follows events only while its loop runs.
  atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"央视频道", "卫视频道"}));
  {
    Accessible group = Row(0);
    EXPECT_EQ(Role(group.get()), ATSPI_ROLE_TREE_ITEM);
    EXPECT_EQ(Attribute(group.get(), "level"), "1");
    EXPECT_TRUE(Has(group.get(), ATSPI_STATE_EXPANDABLE));
    EXPECT_TRUE(Has(group.get(), ATSPI_STATE_COLLAPSED));
    EXPECT_FALSE(Has(group.get(), ATSPI_STATE_EXPANDED));
    EXPECT_TRUE(Has(group.get(), ATSPI_STATE_SHOWING));
    EXPECT_EQ(Actions(group.get()), std::vector<std::string>{"expand"});
    ASSERT_TRUE(DoAction(group.get(), "expand"));
    ASSERT_TRUE(PumpUntil([&] { return ChildCount(list.get()) == 4; })) << "the group did not open";
    // The same object, now open.
    EXPECT_TRUE(Has(group.get(), ATSPI_STATE_EXPANDED));
    EXPECT_EQ(Actions(group.get()), std::vector<std::string>{"collapse"});
  }
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"央视频道", "CCTV-1", "CCTV-2", "卫视频道"}));
  Accessible channel = Row(2);
  EXPECT_EQ(Role(channel.get()), ATSPI_ROLE_TREE_ITEM);
  EXPECT_EQ(Attribute(channel.get(), "level"), "2");
  EXPECT_FALSE(Has(channel.get(), ATSPI_STATE_EXPANDABLE));
  EXPECT_EQ(Actions(channel.get()), std::vector<std::string>{"activate"});
  // A directory channel's line is its page.
  EXPECT_EQ(Description(channel.get()), "play.asp?id=2");

  // Selected through the list's Selection: the row says so, and the
  // window paints it selected.
  const POINT centre = Centre(channel.get());
  ASSERT_GE(centre.x, 0);
  const int fill = centre.x + 50;  // the row's fill, right of the name
  AtspiSelection* selection = atspi_accessible_get_selection_iface(list.get());
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(atspi_selection_get_n_selected_children(selection, nullptr), 0);
  EXPECT_NE(desktop.Pixel(fill, centre.y), RGB(255, 231, 169));
  ASSERT_TRUE(atspi_selection_select_child(selection, 2, nullptr));
  EXPECT_TRUE(Has(channel.get(), ATSPI_STATE_SELECTED));
  EXPECT_TRUE(atspi_selection_is_child_selected(selection, 2, nullptr));
  Accessible selected(atspi_selection_get_selected_child(selection, 0, nullptr));
  ASSERT_TRUE(selected);
  EXPECT_EQ(Name(selected.get()), "CCTV-2");
  EXPECT_TRUE(Desktop::WaitFor([&] { return desktop.Pixel(fill, centre.y) == RGB(255, 231, 169); }))
      << "the window does not show the row selected";
  EXPECT_EQ(played, 0) << "selecting played the channel";

  // Its action plays it, as a double click does.
  ASSERT_TRUE(DoAction(channel.get(), "activate"));
  ASSERT_TRUE(Desktop::WaitFor([&] { return played == 2; })) << "the channel page was not asked for";

  // Closed again, the group's channels go: their objects say they are gone.
  ASSERT_TRUE(DoAction(Row(0).get(), "collapse"));
  ASSERT_TRUE(PumpUntil([&] { return ChildCount(list.get()) == 2; })) << "the group did not close";
  EXPECT_TRUE(Has(channel.get(), ATSPI_STATE_DEFUNCT));
  ASSERT_TRUE(atspi_selection_clear_selection(selection, nullptr));
  EXPECT_EQ(atspi_selection_get_n_selected_children(selection, nullptr), 0);
  g_object_unref(selection);
}

// What the keyboard and the mouse do to the list is heard, and a reader
// that keeps what it heard, as readers do, reads the rows as they are.
TEST_F(Accessibility, a_reader_hears_the_list_take_the_focus_open_and_move_its_selection) {
  Heard heard;
  AtspiEventListener* listener = atspi_event_listener_new(Hear, &heard, nullptr);
  for (const char* type : kHeard) ASSERT_TRUE(atspi_event_listener_register(listener, type, nullptr)) << type;
  // A click on the first header opens it, selects it and gives the list
  // the keyboard.
  const POINT header = Centre(Row(0).get());
  ASSERT_GE(header.x, 0);
  ASSERT_TRUE(Desktop::Xdotool({"mousemove", std::to_string(header.x), std::to_string(header.y), "click", "1"}));
  EXPECT_TRUE(PumpUntil([&] {
    return heard.Has("object:state-changed:focused+ 频道列表") && heard.Has("object:state-changed:expanded+ 央视频道") &&
           heard.Has("object:state-changed:selected+ 央视频道") && heard.Has("object:active-descendant-changed 频道列表");
  })) << ::testing::PrintToString(heard.events);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"央视频道", "CCTV-1", "CCTV-2", "卫视频道"}));
  EXPECT_TRUE(Has(list.get(), ATSPI_STATE_FOCUSED));
  // Down moves the selection and the keyboard to the first channel.
  heard.events.clear();
  ASSERT_TRUE(Desktop::Xdotool({"key", "Down"}));
  EXPECT_TRUE(PumpUntil([&] {
    return heard.Has("object:state-changed:selected- 央视频道") && heard.Has("object:state-changed:focused- 央视频道") &&
           heard.Has("object:state-changed:selected+ CCTV-1") && heard.Has("object:state-changed:focused+ CCTV-1") &&
           heard.Has("object:selection-changed 频道列表") && heard.Has("object:active-descendant-changed 频道列表");
  })) << ::testing::PrintToString(heard.events);
  Accessible first = Row(1);
  EXPECT_TRUE(Has(first.get(), ATSPI_STATE_SELECTED));
  EXPECT_TRUE(Has(first.get(), ATSPI_STATE_FOCUSED));
  // Left goes back to the group, Left again closes it.
  heard.events.clear();
  ASSERT_TRUE(Desktop::Xdotool({"key", "--delay", "100", "Left", "Left"}));
  EXPECT_TRUE(PumpUntil([&] {
    return heard.Has("object:state-changed:selected+ 央视频道") && heard.Has("object:state-changed:expanded- 央视频道");
  })) << ::testing::PrintToString(heard.events);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"央视频道", "卫视频道"}));
  EXPECT_TRUE(Has(first.get(), ATSPI_STATE_DEFUNCT));
  for (const char* type : kHeard) atspi_event_listener_deregister(listener, type, nullptr);
  g_object_unref(listener);
}

}  // namespace
