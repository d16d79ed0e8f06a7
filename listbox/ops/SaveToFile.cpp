// Saving the document as an XML file.
#include "listbox/QQListBox.h"
#include "listbox/core/ListRegistry.h"
#include "platform/files/AtomicFile.h"

void QQListBox::SaveToFile(const std::string& path) {
  const ListState* state = State();
  if (!state || !state->itemDocument || path.empty()) return;
  const ItemDocument& document = *state->itemDocument;
  // The path is a text like any other: GBK or UTF-8 as the list's texts.
  WriteFileAtomically(document.Stored(path), [&document](std::ostream& out) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    document.Save(out, true);
  });
}
