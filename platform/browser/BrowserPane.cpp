#include "platform/browser/BrowserPane.h"

// The pane's handlers live in the port so that every adapter reports pages and links alike.
