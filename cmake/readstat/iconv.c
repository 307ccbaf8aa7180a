/*
 * Checks the encoding names once, on opening, then copies bytes without looking at them. The
 * handle is the constant 1, so nothing is allocated and closing has nothing to free.
 */
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <string.h>

static int is_utf8(const char *code)
{
    /* "UTF-8", "utf8", "UTF-8//TRANSLIT"... */
    char name[8];
    /* Stops at a slash, so a suffix is ignored, or after seven characters, which leaves room for
       the terminator. */
    size_t n = 0;
    for (; code[n] != '\0' && code[n] != '/' && n < sizeof name - 1; ++n) {
        name[n] = (char)toupper((unsigned char)code[n]);
    }
    name[n] = '\0';
    return (code[n] == '\0' || code[n] == '/') && (strcmp(name, "UTF-8") == 0 || strcmp(name, "UTF8") == 0);
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    if (tocode == NULL || fromcode == NULL || !is_utf8(tocode) || !is_utf8(fromcode)) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    return (iconv_t)1;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    if (cd != (iconv_t)1) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (inbuf == NULL || *inbuf == NULL) {
        return 0; /* no shift state to reset */
    }
    /* With 10 bytes left and room for 4, copies 4, advances both pointers and reports E2BIG; the
       caller continues with the remaining 6. */
    size_t n = *inbytesleft < *outbytesleft ? *inbytesleft : *outbytesleft;
    memcpy(*outbuf, *inbuf, n);
    *inbuf += n;
    *outbuf += n;
    *inbytesleft -= n;
    *outbytesleft -= n;
    if (*inbytesleft > 0) {
        errno = E2BIG;
        return (size_t)-1;
    }
    return 0;
}

int iconv_close(iconv_t cd)
{
    if (cd != (iconv_t)1) {
        errno = EBADF;
        return -1;
    }
    return 0;
}
