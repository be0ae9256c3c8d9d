#pragma once
namespace orlu::industry::digital {
// Registers the module (and its add-on entries) in the registry.
void register_module();
}  // namespace orlu::industry::digital
