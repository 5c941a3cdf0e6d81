// The names of keys in a replay script, read and written from one table.
#pragma once
#include <cstdint>
#include <string>

namespace vel {

// A key's name: a named key ("left", "space", ...), a letter or digit
// ("a", "7"), or a two-digit hex code ("0x7b"), in any case. False when the
// word is none of these.
bool parseKeyName(std::string word, uint32_t& code);

// The name a script gives a key: the table's name, a lower-case letter, a
// digit, or "0x" and two hex digits; parseKeyName reads each back.
std::string keyName(uint32_t code);

}  // namespace vel
