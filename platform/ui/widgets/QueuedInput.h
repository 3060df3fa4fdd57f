#pragma once

// The reader's keys and clicks that the program has not read yet: a busy program takes them late
// (under load, the better part of a second after they were typed), and a deadline that acts
// before them undoes what the reader did in time, an answer given just before a box's time-out.
namespace QueuedInput {

// Reads the input already waiting for the program, as the event loop would read it next, and
// returns once none is left (or after a short while when the loop keeps finding work); never
// waits for more. For a deadline's handler: the input given before the deadline is read first.
void ReadNow();

}  // namespace QueuedInput
