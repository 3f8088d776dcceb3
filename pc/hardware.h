// Facts of the PC's hardware that the machine and the card's code both rely on.
#pragma once

#include <cstdint>

namespace pc::hw {

// Display memory: the monochrome adapter's page 0 at B000h, the colour adapters' at B800h.
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kBiosDataSegment = 0x0040;

// The low byte of the CRT controller's base port, as the BIOS keeps it at 0040:0063.
inline constexpr uint8_t kCrtcBaseLowMono = 0xB4;    // 3B4h
inline constexpr uint8_t kCrtcBaseLowColour = 0xD4;  // 3D4h
// The CRT status ports and their bits.
inline constexpr uint16_t kMonoStatusPort = 0x3BA;
inline constexpr uint16_t kColourStatusPort = 0x3DA;
inline constexpr uint8_t kStatusRetrace = 0x01;          // display enable off (either retrace)
inline constexpr uint8_t kStatusVerticalRetrace = 0x08;  // colour adapters
inline constexpr uint8_t kStatusMonoVsync = 0x80;        // 3BAh bit 7: low during vertical sync
inline constexpr uint8_t kStatusMonoIdleBits = 0x70;     // bits the monochrome port reads as set

// Cursor shape word (start line << 8 | end line): bit 13 set hides the cursor.
inline constexpr uint16_t kCursorHidden = 0x2000;
inline constexpr uint16_t kCursorShapeMono = 0x0B0C;
inline constexpr uint16_t kCursorShapeColour = 0x0607;

// Text modes: 80 columns, two bytes a cell.
inline constexpr int kTextColumns = 80;
inline constexpr int kBytesPerRow = kTextColumns * 2;
inline constexpr uint8_t kModeMonoText = 7;
inline constexpr uint8_t kModeColourText = 3;
inline constexpr uint16_t kBlankCell = 0x0720;  // a space, light grey on black

}  // namespace pc::hw
