#pragma once
// The book the fuzz targets work on: a fresh data folder of their own (the
// configuration, temporary and runtime folders inside it, the cloud address
// a closed local port) with one book created and opened in it.
#include <filesystem>
#include <string>

namespace orlu::fuzz {

// Makes the folder under the system's temporary folder, named after `name`,
// and opens a new book there, with the sample data when `sample_data`.
// Answers the data folder. Stops the run when any step fails.
std::filesystem::path open_fuzz_book(const std::string& name, bool sample_data = false);

// The open book is whole: it answers queries (or only that it was closed)
// and PRAGMA integrity_check is ok. Stops the run otherwise.
void check_book();
// check_book() on every nth call.
void check_book_every(int n);

}  // namespace orlu::fuzz
