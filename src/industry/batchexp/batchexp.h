#pragma once
namespace orlu::industry::batchexp {
// Registers the module (and its add-on entries) in the registry.
void register_module();
}  // namespace orlu::industry::batchexp
