#pragma once
// Bill-of-materials templates: named standard configurations of a machine,
// each a list of component lines, with the template's cost as its saver sent
// it and a suggested selling price. Assembly orders start from them.
#include "industry/digital/actions.h"
#include "industry/plugin.h"

namespace orlu::industry::digital {

// Every template, newest first, without its lines (`items` null).
ActionResult list_bom_templates(const ActionCall& call);

// {id} → the template with its lines by ascending id, each with the name and
// selling price of its product (empty and 0 when the product is gone).
ActionResult get_bom_template_detail(const ActionCall& call);

// Writes the header and replaces the lines in one transaction; a new
// template (id 0) gets its id in the answer.
ActionResult save_bom_template(const ActionCall& call);

// {id} → removes the lines, then the template, in one transaction.
ActionResult delete_bom_template(const ActionCall& call);

}  // namespace orlu::industry::digital
