/* The part of libdeflate's interface that the extractor uses (a whole-buffer
 * raw deflate decoder and the CRC-32), carried out with zlib, for builds
 * where libdeflate itself is not available (the Windows cross build).  The
 * results are the same; only the speed differs. */
#ifndef RYAPI_ZLIB_WHOLE_H
#define RYAPI_ZLIB_WHOLE_H

#include <stdint.h>
#include <stdlib.h>
#include <zlib.h>

struct libdeflate_decompressor {
    z_stream stream;
};

enum libdeflate_result {
    LIBDEFLATE_SUCCESS = 0,
    LIBDEFLATE_BAD_DATA = 1,
    LIBDEFLATE_SHORT_OUTPUT = 2,
    LIBDEFLATE_INSUFFICIENT_SPACE = 3,
};

static inline struct libdeflate_decompressor *libdeflate_alloc_decompressor(void) {
    struct libdeflate_decompressor *d =
        (struct libdeflate_decompressor *)calloc(1, sizeof(struct libdeflate_decompressor));
    if (d && inflateInit2(&d->stream, -MAX_WBITS) != Z_OK) {
        free(d);
        d = NULL;
    }
    return d;
}

static inline void libdeflate_free_decompressor(struct libdeflate_decompressor *d) {
    if (!d) return;
    inflateEnd(&d->stream);
    free(d);
}

/* Decodes one raw deflate stream from `in` into at most `out_avail` bytes;
 * *in_used and *out_produced say how much was consumed and written. */
static inline enum libdeflate_result libdeflate_deflate_decompress_ex(
    struct libdeflate_decompressor *d, const void *in, size_t in_size, void *out, size_t out_avail,
    size_t *in_used, size_t *out_produced) {
    z_stream *s = &d->stream;
    if (inflateReset(s) != Z_OK) return LIBDEFLATE_BAD_DATA;
    const unsigned char *next_in = (const unsigned char *)in;
    unsigned char *next_out = (unsigned char *)out;
    size_t left_in = in_size, left_out = out_avail;
    int rc = Z_OK;
    /* zlib refuses a null output pointer even when no output is wanted (an
     * empty member). */
    static unsigned char no_output;
    s->next_in = (Bytef *)next_in;
    s->avail_in = 0;
    s->next_out = next_out ? next_out : &no_output;
    s->avail_out = 0;
    /* zlib counts in 32 bits: feed and drain in pieces of at most 1 GiB. */
    for (;;) {
        if (s->avail_in == 0 && left_in > 0) {
            size_t take = left_in < (1u << 30) ? left_in : (1u << 30);
            s->next_in = (Bytef *)next_in;
            s->avail_in = (uInt)take;
            next_in += take;
            left_in -= take;
        }
        if (s->avail_out == 0 && left_out > 0) {
            size_t take = left_out < (1u << 30) ? left_out : (1u << 30);
            s->next_out = next_out;
            s->avail_out = (uInt)take;
            next_out += take;
            left_out -= take;
        }
        uInt before_in = s->avail_in, before_out = s->avail_out;
        rc = inflate(s, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return LIBDEFLATE_BAD_DATA;
        if (s->avail_in == before_in && s->avail_out == before_out) {
            /* No progress: either the output is full or the input ran out. */
            if (s->avail_out == 0 && left_out == 0) return LIBDEFLATE_INSUFFICIENT_SPACE;
            if (s->avail_in == 0 && left_in == 0) return LIBDEFLATE_BAD_DATA;
        }
    }
    if (in_used) *in_used = in_size - left_in - s->avail_in;
    size_t produced = out_avail - left_out - s->avail_out;
    if (out_produced)
        *out_produced = produced;
    else if (produced != out_avail)
        return LIBDEFLATE_SHORT_OUTPUT;
    return LIBDEFLATE_SUCCESS;
}

static inline uint32_t libdeflate_crc32(uint32_t crc, const void *data, size_t size) {
    const unsigned char *p = (const unsigned char *)data;
    while (size > 0) {
        uInt take = size < (1u << 30) ? (uInt)size : (1u << 30);
        crc = (uint32_t)crc32(crc, p, take);
        p += take;
        size -= take;
    }
    return crc;
}

#endif
