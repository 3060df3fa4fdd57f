#pragma once

class QKeyEvent;

// The reader's keys that the program kept a while (for a page still coming) and hands on later as
// events of its own: they are the reader's all the same, and whoever reads a key only when the
// window system sent it (the main window's shortcuts among a page's keys) reads these too, in
// the order the reader typed them. A key is known by its kind, key, modifiers and the window
// system's time. Main thread only.
namespace HeldInput {

// `key`, the reader's, is about to be handed on late.
void Mark(const QKeyEvent& key);
// Whether `key` is one handed on late; once asked, it is no more.
bool Take(const QKeyEvent& key);

}  // namespace HeldInput
