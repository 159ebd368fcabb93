// ybasic's full interface: the engine class yb_charspace::yb_ybasic with every
// part a host may reach. Hosts include this one header and link ybasic::full;
// the narrow, stable interface is <ybasic/interpreter.h>. The paths below are
// those of the source tree; the installed copy names the installed folders.
#ifndef YBASIC_YBASIC_H
#define YBASIC_YBASIC_H

#include "../../engine/yb_engine.h"
#include "../../lexer/yb_callargs.h"
#include "../../streams/yb_program_file.h"
#include "../../streams/yb_program_text.h"

#endif
