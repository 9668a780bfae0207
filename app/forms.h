#pragma once

#include "memo.h"

// The program's three windows, created in this order: the main window first, then the encoder
// dialog (given the main window's editor, and the commands' keys) and the credits window, both
// hidden, both the main window's transients. They live until DestroyForms. editor: the settings of
// the main window's editor (the real ones, or smaller ones for tests).
void CreateForms(const Memo::Settings& editor = {});
void DestroyForms();
