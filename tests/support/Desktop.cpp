/*
 * Runs the helper processes that end-to-end tests need. Start launches Xvfb, learns its display
 * number through a pipe and exports it in DISPLAY, so every program started afterwards by Launch,
 * Run or Output connects to that server. Launch keeps the process ids, and Stop terminates those
 * programs before Xvfb itself; Run and Output block until their program exits. Grab saves the root
 * window to a PNG with ImageMagick's import and decodes it into 0x00RRGGBB pixels. WaitFor polls a
 * condition every 20 milliseconds until a deadline.
 */
#include "tests/support/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/picture/Picture.h"

extern char** environ;

namespace {

// Starts argv[0], found through PATH, with the current environment, which includes the DISPLAY
// that Start sets. Returns the process id, or -1 when spawning fails. The c_str pointers stay
// valid because argv outlives the call.
int Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

void Terminate(int pid) {
  // There is nothing to stop for ids below 1, such as the -1 of a failed spawn or of an Xvfb that
  // never started.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Give it a moment to go, then make sure.
  for (int i = 0; i < 100; ++i) {
    // WNOHANG lets the loop poll up to 100 times, 20 ms apart, for about two seconds in all,
    // before the process is killed outright.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  // This blocking wait reaps the killed process, so it leaves no zombie behind.
  waitpid(pid, nullptr, 0);
}

}  // namespace

::testing::AssertionResult Desktop::Start() {
  // Xvfb picks a free display itself and writes its number to a pipe.
  // Without -noreset it resets whenever its last client leaves, and a
  // program connecting just then (while xdotool polls) finds no display.
  int fds[2];
  if (pipe(fds) != 0) return ::testing::AssertionFailure() << "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Xvfb only needs the write end, whose descriptor number it is given below; its stdout and
  // stderr go to /dev/null.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copy of the write end. Then, if Xvfb dies before reporting, read returns
  // end of file instead of blocking.
  close(fds[1]);
  if (xvfb_ < 0) {
    close(fds[0]);
    return ::testing::AssertionFailure() << "cannot start Xvfb";
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads one character at a time until the newline that ends the number, until end of file, or
  // until 20 seconds pass without data.
  char c;
  while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return ::testing::AssertionFailure() << "Xvfb did not report a display";
  display_ = ":" + number;
  // Overwrites DISPLAY so that programs spawned later inherit this server.
  setenv("DISPLAY", display_.c_str(), 1);
  return ::testing::AssertionSuccess();
}

void Desktop::Stop() {
  // Programs are stopped first, while their display still exists.
  for (int pid : programs_) Terminate(pid);
  programs_.clear();
  Terminate(xvfb_);
  xvfb_ = -1;
}

::testing::AssertionResult Desktop::Launch(const std::vector<std::string>& argv) {
  const int pid = Spawn(argv);
  if (pid < 0) return ::testing::AssertionFailure() << "cannot start " << argv[0];
  programs_.push_back(pid);
  return ::testing::AssertionSuccess();
}

bool Desktop::Run(const std::vector<std::string>& argv) {
  const int pid = Spawn(argv);
  int status = 0;
  // True only when the program started, was reaped and exited normally with status 0; death by a
  // signal counts as failure.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Desktop::Output(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const int pid = Spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets read reach end of file once the child exits. If spawning
  // failed, the loop ends at once with nothing read.
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  // The child is reaped only after its output is drained; waiting first could stall a child that
  // fills the pipe.
  if (pid > 0) waitpid(pid, nullptr, 0);
  return out;
}

bool Desktop::Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

Desktop::Screen Desktop::Grab() const {
  // Putting the display number in the name keeps concurrent desktops from overwriting each other's
  // screenshot.
  const std::string path = ::testing::TempDir() + "screen" + display_.substr(1) + ".png";
  // On any failure an empty Screen comes back. Its width and height are 0, so its Pixel always
  // gives CLR_INVALID.
  if (!Run({"import", "-silent", "-window", "root", path})) return {};
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  auto image = DecodeImage(bytes);
  if (!image) return {};
  return {image->width, image->height, std::move(image->pixels)};
}

COLORREF Desktop::Screen::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  // Pixels are stored row by row, so (x, y) sits at y * width + x; the product is taken in size_t.
  const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Desktop::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // The condition is always tried at least once, even with a zero timeout.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
