#pragma once

// The clipboard and the X selection as the reader's session left them.
namespace ReaderClipboard {

// Empties the clipboard and the selection where the program's own windows or pages filled them
// (this process owns them): the next reader pastes nothing of the last one's. What another
// program put there is left alone.
void Clear();

}  // namespace ReaderClipboard
