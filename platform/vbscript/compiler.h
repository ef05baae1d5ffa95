// Resolves every name of a parsed unit to its place (frame slot, module entry, class
// member, built-in, folded constant) and lays out procedure frames, so that the
// interpreter never looks a name up while running.
#pragma once

#include <string>
#include <vector>

#include "platform/vbscript/ast.h"
#include "platform/vbscript/module.h"

namespace qd::vbs {

// Registers the unit's procedures, classes, module-level variables and constants in
// the module and resolves its code. Throws SyntaxError (e.g. 1041 Name redefined).
void compileUnit(Unit& unit, Module& module);

// Resolves an expression evaluated at module level, or inside the frame of a running
// procedure (Eval): the procedure's parameters and locals resolve to its frame slots,
// the variables Execute created in the call (`extra`) to the slots after them.
void compileExpression(Expr& expr, Module& module, const ProcDecl* frameOf = nullptr, ClassDecl* cls = nullptr,
                       const std::vector<std::string>& extra = {});

// Compiles code run inside the frame of a running procedure (Execute): its statements
// see the procedure's variables, then `extra`; its own slots come after those, and
// unit.slotNames names the ones that are new variables of the call.
void compileUnitInFrame(Unit& unit, Module& module, const ProcDecl& frameOf, ClassDecl* cls,
                        const std::vector<std::string>& extra);

}  // namespace qd::vbs
