#pragma once
namespace orlu::industry::commission {
// Registers the module (and its add-on entries) in the registry.
void register_module();
}  // namespace orlu::industry::commission
