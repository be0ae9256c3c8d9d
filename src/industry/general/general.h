#pragma once
// The fallback module: a plain book with no tables or actions of its own.
namespace orlu::industry::general {
void register_module();
}  // namespace orlu::industry::general
