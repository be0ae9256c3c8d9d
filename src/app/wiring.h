#pragma once
// Connects the features to the seams the layers below them offer: the
// industry modules into the registry, the tables of the point of sale, the
// membership and the modules into every book, the follow-ups of committed
// documents, the membership figures the core's orders and reports read, and
// the membership push the member wallet calls. The application runs it once
// at start-up, before any bound call; tests that open books run it too.
namespace orlu {

// Registers the built-in modules and installs the book schema extensions and
// the document subscribers, each in its fixed order, and the membership
// push. Calling it again changes nothing.
void wire_features();

// The book schema extensions alone, in their fixed order: the point-of-sale
// and membership tables, then the industry modules' tables.
void wire_book_schema();

}  // namespace orlu
