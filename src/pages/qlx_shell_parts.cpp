/*
 * Holds one shared set of factories, created on first use.
 */
#include "pages/qlx_shell_parts.h"

QLXShellParts &QLXShellParts::instance()
{
    static QLXShellParts parts;
    return parts;
}

void QLXShellParts::reset()
{
    instance() = QLXShellParts();
}
