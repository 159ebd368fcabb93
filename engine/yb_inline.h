// The inlining attributes of the engine's hot paths, in one place.
//
// Why they exist: the hot paths (the expression levels, the stream adapters
// that position a stream for every token, the compiled steps) are written as
// small functions for reading, and the compiler's heuristics do not always
// fold them back into their callers; where callgrind showed such a call
// costing instructions on every statement, the function is forced inline.
// Unoptimized builds (Debug, the sanitizers) have the opposite concern:
// there a forced inline merges the callee's locals into its caller's frame,
// and every level of a deeply nested expression then takes more native
// stack, so the nesting limit is reached later than the stack's end. Hence
// two forms of each: one for every build and one that acts only where the
// compiler optimizes (or only where it does not).
#ifndef YBASIC_ENGINE_YB_INLINE_H
#define YBASIC_ENGINE_YB_INLINE_H

#if defined(__GNUC__)
// Inlined in every build.
#define YB_ALWAYS_INLINE __attribute__((always_inline)) inline
// Never inlined: a rare path kept out of its caller's frame and code.
#define YB_NEVER_INLINE __attribute__((noinline))
#else
#define YB_ALWAYS_INLINE inline
#define YB_NEVER_INLINE
#endif

#if defined(__GNUC__) && defined(__OPTIMIZE__)
// Forced inline where the compiler optimizes; an ordinary inline function otherwise.
#define YB_FORCE_INLINE_OPTIMIZED __attribute__((always_inline)) inline
// Out of line where the compiler does not optimize (each call site of an
// inlined body would get stack room of its own); an ordinary inline
// function otherwise.
#define YB_OUT_OF_LINE_UNOPTIMIZED inline
// Both: forced inline where the compiler optimizes, never inlined where it does not.
#define YB_INLINE_ONLY_OPTIMIZED __attribute__((always_inline)) inline
#elif defined(__GNUC__)
#define YB_FORCE_INLINE_OPTIMIZED inline
#define YB_OUT_OF_LINE_UNOPTIMIZED __attribute__((noinline))
#define YB_INLINE_ONLY_OPTIMIZED __attribute__((noinline))
#else
#define YB_FORCE_INLINE_OPTIMIZED inline
#define YB_OUT_OF_LINE_UNOPTIMIZED inline
#define YB_INLINE_ONLY_OPTIMIZED inline
#endif

#endif
