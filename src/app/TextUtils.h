#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Small text utilities shared by the records and the screens. Each edits in
// place where it says so.

// Every two-character sequence backslash-n becomes one line feed, as the
// server and the string tables write line breaks.
void replaceSlashNWithNewLines(std::string& text);

// Replaces every occurrence of the pattern from left to right, resuming after
// each inserted replacement, and answers how many were replaced. An empty
// pattern matches nothing.
int stringByReplacingOccurrencesString(std::string& text, const std::string& pattern, const std::string& replacement);
int stringByReplacingOccurrencesString(std::wstring& text, const std::wstring& pattern,
                                       const std::wstring& replacement);

// Removes the leading and trailing characters that are in the set.
void trim(std::string& text, const std::string& characters);

// Appends the pieces between separators, as reading the text line by line
// with the separator as line end gives them: two separators in a row give an
// empty piece, a separator at the end no empty last piece, an empty text none.
void split(const std::string& text, char separator, std::vector<std::string>& pieces);
std::vector<std::string> split(const std::string& text, char separator);

// At most maxBytes bytes of the text, never ending inside a UTF-8 sequence.
std::string cutUtf8(const std::string& text, std::size_t maxBytes);
