#pragma once

// Every control that takes the focus draws its focus mark, however it got the focus. Qt's styles
// draw the mark only once the focus was moved by the keyboard in that window, so a focus that a
// click, the program or a window shown again gave a button showed nothing, and a keyboard user
// could not tell where the keys would go. Call once, after the application object exists.
void AlwaysShowFocus();
