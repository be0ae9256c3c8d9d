#pragma once
// Whether a book's stored file is as this program left it when it last
// closed the book cleanly, so that an ordinary opening may skip reading the
// whole file for damage.
//
// After a clean close (every connection closed, no journal left, no other
// process holding the book) the close records, beside the book's lock, the
// stored file's size, change times and file number and the program's
// version. Every opening takes the record away before it uses the file, so
// the record never outlives an opening: a crash while the book is open, a
// restore or any other replacement of the file, a file changed behind the
// program's back or another version of the program all find no record or
// one that does not fit, and the opening checks the file whole.
#include <cstdint>
#include <filesystem>

#include "books/book_lock.h"

namespace orlu::books {

// The record of book `id` of the books folder `books_dir`.
std::filesystem::path clean_close_record_path(const std::filesystem::path& books_dir, std::int64_t id);

// Records the clean close of the book held by `hold`, whose stored file is
// `stored`: nothing is recorded while a journal with content lies beside the
// file or another process holds the book.
void record_clean_close(const BookHold& hold, const std::filesystem::path& stored);

// Takes the record of book `id` away and answers whether it fitted the stored
// file `stored` as it is now, with no journal beside it, and this version of
// the program.
bool take_clean_close(const std::filesystem::path& books_dir, std::int64_t id, const std::filesystem::path& stored);

}  // namespace orlu::books
