// Where the data archive's password comes from. It is a setting, never part of the source: the
// environment variable TORK_ARCHIVE_PASSWORD, else the first line "password=<value>" of the file
// "archive.cfg" in the working directory. Pure functions; any thread.
#pragma once

#include <string>

constexpr const char* kArchivePasswordVariable = "TORK_ARCHIVE_PASSWORD";
constexpr const char* kArchiveConfigFile = "archive.cfg";

// The password from the environment (when the variable is set, even to an empty value), else
// from "archive.cfg" in the working directory, else an empty string.
std::string archivePassword();

// Reads the password from a configuration file whose first line is "password=<value>" (a final
// carriage return is dropped; the value is taken as it stands otherwise). False when the file
// cannot be read or its first line has another form.
bool readArchiveConfig(const std::string& path, std::string& password);
