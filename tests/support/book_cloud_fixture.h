#pragma once
// An open book (OpenBookTest) with the local fake of the cloud service as
// the cloud base address, for operations that use both.
#include "support/book_fixture.h"
#include "support/cloud_fixture.h"

namespace orlu::testing {

class OpenBookCloudTest : public WithFakeCloud<OpenBookTest> {};

}  // namespace orlu::testing
