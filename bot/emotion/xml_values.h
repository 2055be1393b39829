// Checked reading of numbers from XML attributes, and the fixed six-decimal
// notation the character files are written in. Internal to the engine.
#pragma once

#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace tolvane::bot {

// A finite decimal number, the whole attribute text (blanks around it allowed).
// Sets `out` and returns true only then; a missing or malformed attribute
// leaves `out` unchanged.
bool readFloat(const tinyxml2::XMLElement* element, const char* attribute, float& out);
// A whole decimal integer from 0 up; otherwise as readFloat.
bool readCount(const tinyxml2::XMLElement* element, const char* attribute, int& out);

// "%f": fixed notation with six digits after the point.
std::string fixedSix(float value);

}  // namespace tolvane::bot
