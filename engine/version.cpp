// The library's version, as the build's project version gives it.
#include <ybasic/interpreter.h>

#if !defined(YBASIC_VERSION_MAJOR) || !defined(YBASIC_VERSION_MINOR) || !defined(YBASIC_VERSION_PATCH)
#error "the build defines YBASIC_VERSION_MAJOR, YBASIC_VERSION_MINOR and YBASIC_VERSION_PATCH"
#endif

#define YBASIC_TEXT_OF(x) #x
#define YBASIC_TEXT(x) YBASIC_TEXT_OF(x)

namespace ybasic {

version_info version() noexcept {
    return {YBASIC_VERSION_MAJOR, YBASIC_VERSION_MINOR, YBASIC_VERSION_PATCH,
            YBASIC_TEXT(YBASIC_VERSION_MAJOR) "." YBASIC_TEXT(YBASIC_VERSION_MINOR) "." YBASIC_TEXT(
                YBASIC_VERSION_PATCH)};
}

}  // namespace ybasic
