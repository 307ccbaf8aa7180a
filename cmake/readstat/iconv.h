/* A minimal iconv for the Windows build of ReadStat: the program writes SPSS files in UTF-8 only, so the one
 * conversion offered is UTF-8 to UTF-8, a copy. Any other pair is refused (EINVAL), as iconv_open does for a pair
 * it does not know. */
#ifndef TAMSEL_ICONV_H
#define TAMSEL_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;

iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
