// SPDX-License-Identifier: GPL-3.0-or-later
// Text screens, keys, the speaker and delays, as the program's console services give them.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Text modes: 1 is 40x25 colour, 3 is 80x25 colour, 7 is 80x25 monochrome.
constexpr uint8_t BW40 = 0;
constexpr uint8_t CO40 = 1;
constexpr uint8_t CO80 = 3;
constexpr uint8_t Mono = 7;

// Switches to a text mode, clears the screen and resets the window to the whole screen.
void TextMode(uint8_t mode);
// Sets the text window, 1-based screen coordinates; ignored when it does not fit.
void Window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Moves the cursor, 1-based and relative to the window; ignored outside it.
void GotoXY(uint8_t x, uint8_t y);
uint8_t WhereX();
uint8_t WhereY();
// Fills the window with blanks in TextAttr and homes the cursor.
void ClrScr();

// The attribute byte written with text: foreground bits 0-3, background 4-6, blink 7.
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
// Sets the foreground; values above 15 also set blink.
void TextColor(uint8_t colour);
// Restores the attribute found at start.
void NormVideo();

// Writes at the cursor in TextAttr, wrapping and scrolling inside the window.
// Character 8 moves one column left, 13 to the window's left edge, 10 one line down.
void Write(std::string_view text);
void WriteChar(uint8_t ch);
void WriteLn(std::string_view text = {});

// Console settings.
void SetCheckBreak(bool on);
void SetCheckSnow(bool on);
void SetDirectVideo(bool on);

// True when a key is waiting; never waits.
bool KeyPressed();
// Waits for a key. An extended key gives 0, and its scan code on the next call.
uint8_t ReadKey();
// Reads and drops every key waiting (KeyPressed and ReadKey until none is left); a host
// sees these looks marked as a discard, so that a scripted child types no key into them.
void DiscardKeys();

// Starts a tone that lasts until NoSound or the next Sound.
void Sound(uint16_t hz);
void NoSound();
// Waits a number of milliseconds.
void Delay(uint16_t ms);

}  // namespace platform
