#pragma once

// How a survey details file stores what it holds: its main section, the
// sensor IDs it can name, and its texts, quoted and escaped (see
// SurveyDetails.h for the file as a whole).

#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* SurveyDetailsSection = "Survey";

// The highest sensor ID a record can hold; IDs are never negative.
constexpr std::int32_t MaxSensorID = 2147483647;

// A text as the details file holds it: between double quotes, a backslash,
// the line breaks, a tab and other control characters escaped as
// SurveyDetails.h shows.
std::string EscapeSurveyText(std::string_view text);
// Back again; the inverse of EscapeSurveyText for every text.
std::string UnescapeSurveyText(std::string_view stored);
// Digits only (at most 10), from low to high; false for anything else.
bool ReadWholeNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value);
