#pragma once
// The program's images (knob bitmaps by id under ":/bitmaps", icons under
// ":/icons") live in a static library, whose resources are registered only
// when someone asks: call this once before the first bitmap is loaded.
void KalvoInitResources();
