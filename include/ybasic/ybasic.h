// ybasic: an embeddable BASIC interpreter. Hosts include this one header and
// link ybasic::ybasic. Everything is in namespace yb_charspace.
#ifndef YBASIC_YBASIC_H
#define YBASIC_YBASIC_H

#include "engine/yb_engine.h"
#include "lexer/yb_callargs.h"
#include "streams/yb_program_file.h"
#include "streams/yb_program_text.h"

#endif
