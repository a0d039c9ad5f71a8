// Outside text in a message: what a player, a file or the environment handed the program (an
// option's value, a settings line, a path, a script's word) reaches the terminal only with
// its control bytes shown, so that a message can never send the terminal an escape sequence
// (retitle it, move its cursor, answer back).
#pragma once

#include <string>

// `text` with every byte outside printable ASCII as \xHH and a backslash as \\, so that what
// is shown reads back to the bytes it came from.
std::string escaped(const std::string& text);
// The same between single quotes, for a word that a message names: 'word'.
std::string escaped_word(const std::string& text);
