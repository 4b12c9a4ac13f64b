#include "ProCtrls.h"

namespace ProCtrls {

void installCursors()
{
}

} // namespace ProCtrls
