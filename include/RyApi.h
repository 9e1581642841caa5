/*
 * RyApi.h - the exported C interface of the RyApi printer utility library
 * (libRyApiW32.so / RyApiW32.dll).
 *
 * Plain C99; every record that crosses the interface is byte-packed and
 * little-endian.  Every function returns its result at once on the caller's
 * thread.  The library keeps process-wide state without locks: call it from
 * one thread at a time.
 *
 * Ownership: callers own every record and buffer they pass; the library keeps
 * no pointer into them after a call.  What the library hands out (lists,
 * blocks, handles) is the library's until the matching release function.
 */
#ifndef RYAPI_H
#define RYAPI_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(RYAPI_BUILD)
#    define RYAPI __declspec(dllexport)
#  else
#    define RYAPI __declspec(dllimport)
#  endif
#  define RYAPI_CALL __stdcall
#else
#  define RYAPI __attribute__((visibility("default")))
#  define RYAPI_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Result codes (RyResult): 0 success, otherwise one of these.          */
/* ------------------------------------------------------------------ */
typedef uint32_t RyResult;

#define RY_OK                    0u  /* success */
#define RY_E_ARGUMENT            1u  /* null pointer, empty or too long text, number out of range, bad data form */
#define RY_E_NOT_FOUND           2u  /* a file that must exist does not exist */
#define RY_E_OPEN                3u  /* a file or the destination cannot be opened */
#define RY_E_CLOSE               4u  /* a file cannot be closed */
#define RY_E_ACCESS              5u  /* access denied (file copy) */
#define RY_E_READ                6u  /* read error on an input file */
#define RY_E_WRITE               7u  /* write error on a file or file destination */
#define RY_E_SEEK                8u  /* positioning in a file failed */
#define RY_E_TRUNCATED           9u  /* a file ends before a record is complete */
#define RY_E_MEMORY             11u  /* out of memory */
#define RY_E_PRINTER            14u  /* the printer did not take the data (spooler or network write) */
#define RY_E_BAD_DRIVE          16u  /* not a disk the system can use (file copy) */
#define RY_E_DISK_FULL          20u  /* disk full, or an output file was not written whole */
#define RY_E_SYSTEM             26u  /* a system service failed (network module, temporary name, directory) */
#define RY_E_UNSUPPORTED_FILE   27u  /* not a file kind the operation supports */
#define RY_E_DRIVE_LOCKED       28u  /* the drive is locked (file copy) */
#define RY_E_WRONG_KIND         29u  /* not a file of the expected kind (macro, QSF) */
#define RY_E_IN_USE             31u  /* file in use, or an output file cannot be created */
#define RY_E_NOT_SUPPORTED      32u  /* operation or form not provided; required companion missing */
#define RY_E_OTHER              36u  /* any other failure */
#define RY_E_LIMIT              37u  /* a limit of the data is exceeded */
#define RY_E_KEY_NOT_FOUND      41u  /* configuration key not found and no default given */
#define RY_E_BUFFER_TOO_SMALL   42u  /* the value does not fit the caller's buffer */
#define RY_E_CHECKSUM           43u  /* checksum mismatch */
#define RY_E_OTHER_KIND         44u  /* the file is of another kind than the one asked for */
#define RY_E_SECTION_NOT_FOUND  45u  /* configuration section not found */

/* Job option flags (RyJobOptions.flags). */
#define RY_JOB_PJL     0x08u  /* frame the job in PJL */
#define RY_JOB_SWITCH  0x10u  /* frame the job with the escape-bracket-K language switch */

/* Printer languages (RyJobOptions.language; the language of RyMacFind). */
#define RY_LANG_NONE        0  /* no ENTER LANGUAGE line, no switch command */
#define RY_LANG_1           1  /* no PJL name; switch code byte 0x00 */
#define RY_LANG_PPDS        2  /* "PPDS", switch code 0x01 */
#define RY_LANG_POSTSCRIPT  3  /* "POSTSCRIPT", switch code 0x08 */
#define RY_LANG_GL          4  /* "GL", switch code 0x03 */
#define RY_LANG_PCL         5  /* "PCL", switch code 0x02 */

/* Printer storage devices (download targets of RyFonDownload and
   RyGenResource, RyMacroInfo.device, RyDemoInfo.device). */
#define RY_DEVICE_RAM     1
#define RY_DEVICE_FLASH1  2
#define RY_DEVICE_FLASH2  3
#define RY_DEVICE_DISK1   4
#define RY_DEVICE_DISK2   5

/* Demonstration download forms (RyDemoInfo.kind). */
#define RY_DEMO_POSTSCRIPT  1  /* a PostScript program writes the file into the printer's file system */
#define RY_DEMO_PJL_FILE    2  /* the PJL file-system commands */
#define RY_DEMO_HEADER      3  /* an escape-bracket-D header, then the file */
#define RY_DEMO_PJL_DEMO    4  /* the PJL demonstration-file commands */
#define RY_DEMO_FRAMING     5  /* the job framing only */

/* RyIniOpen2 modes. */
#define RY_INI_READ        1  /* read; the file must exist (what RyIniOpen does) */
#define RY_INI_READ_WRITE  7  /* read and write back; the file must exist */
#define RY_INI_EMPTY       8  /* created or emptied at once, then written back */
#define RY_INI_APPEND      9  /* read and write back; created when missing */

/* Companion requirements of RyFonQueryInfo (mode; RyJobOptions.fontQueryMode). */
#define RY_QUERY_ANY            0  /* AFM needs its PFB; nothing else is required */
#define RY_QUERY_PROGRAM        2  /* AFM: the PFB; PFA/PFB: the AFM; DLF: the FMF must exist */
#define RY_QUERY_METRICS        4  /* AFM: INF and PFB; PFA/PFB: a PFM, or the INF and AFM */
#define RY_QUERY_METRICS_QUIET  5  /* as 4, but missing companions give success */

/* Macro downloads (RyMacDownload). */
#define RY_MACRO_PRINT_ONCE  1  /* downloadMode: print once as an overlay */
#define RY_MACRO_STORE       2  /* downloadMode: store */
#define RY_MACRO_UNCHANGED   3  /* downloadMode: send unchanged */

/* Connection kinds returned by RyNetGetType. */
#define RY_NET_KIND_800  0x800u
#define RY_NET_KIND_20   0x20u
#define RY_NET_KIND_2    0x02u
#define RY_NET_KIND_4    0x04u

/* Font information (RyFontInfo): flag bits. */
#define RY_FONT_FLAG_BINARY             0x01u  /* a binary file (PFB, DLF, FMF, PFM, PSM, PBM, TFM, FOT, TTF, PCL) */
#define RY_FONT_FLAG_STANDARD_ENCODING  0x02u  /* standard encoding (cleared for a PFB with another Encoding) */
#define RY_FONT_FLAG_PROPORTIONAL       0x04u  /* proportional spacing (PCL soft fonts) */
#define RY_FONT_FLAG_METRICS_KIND       0x08u  /* DLF, FMF, PFM, PSM, PBM, AFM, PFA, PFB, scalable PCL */
#define RY_FONT_FLAG_METRICS_COMPANION  0x20u  /* FMF, PFM, PSM, PBM, PFA, PFB, scalable PCL */

/* Font information: categories (RyFontInfo.category; the category filter of
   the font searches, where RY_FONT_CATEGORY_ANY accepts every category). */
#define RY_FONT_CATEGORY_NONE           0u  /* nothing identified */
#define RY_FONT_CATEGORY_METRICS        2u  /* a metrics file only (FMF, PFM, PSM, PBM, TFM, FOT) */
#define RY_FONT_CATEGORY_PROGRAM        3u  /* a downloadable font program (PFA, PFB, DLF, PCL soft font) */
#define RY_FONT_CATEGORY_METRICS_BESIDE 4u  /* a metrics file with its font program beside it (AFM) */
#define RY_FONT_CATEGORY_TRUETYPE       5u  /* a TrueType font file (TTF) */
#define RY_FONT_CATEGORY_ANY            5u  /* category filter: every category */

/* Font information: kinds (RyFontInfo.kind; also the type filter of the
   font searches, which adds the group values RY_FONT_FILTER_*). */
#define RY_FONT_KIND_TYPE1              2u  /* PostScript Type 1: AFM, PFA, PFB */
#define RY_FONT_KIND_DLF                6u  /* escape-equals downloadable font */
#define RY_FONT_KIND_PCL_RESOLUTION     8u  /* PCL header format 20 (resolution-specified bitmap) */
#define RY_FONT_KIND_PCL_BITMAP         9u  /* PCL header format 0 (bitmap) */
#define RY_FONT_KIND_PCL_OTHER         11u  /* PCL header formats 5, 9 and 12 */
#define RY_FONT_KIND_PCL_SCALABLE      17u  /* PCL header format 10 (scalable) */
#define RY_FONT_KIND_PCL_UNBOUND       18u  /* PCL header format 11 (scalable, unbound) */
#define RY_FONT_KIND_PCL_SCALABLE15    20u  /* PCL header format 15 (scalable) */
#define RY_FONT_KIND_TRUETYPE          21u  /* TrueType: TTF, FOT */
#define RY_FONT_KIND_TFM               22u  /* tagged font metrics */
#define RY_FONT_KIND_FMF               23u  /* metrics of an escape-equals font */
#define RY_FONT_KIND_PFM               25u  /* PFM, PSM, PBM */

/* Type filter of the font searches: group values. */
#define RY_FONT_FILTER_PCL             10u  /* kinds 8, 9, 11, 17, 18, 20 (every PCL soft font) */
#define RY_FONT_FILTER_PCL_11_17       12u  /* kinds 11, 17 */
#define RY_FONT_FILTER_PCL_9_17        14u  /* kinds 9, 17 */
#define RY_FONT_FILTER_PCL_NOT_11      16u  /* kinds 8, 9, 17, 18, 20 */
#define RY_FONT_FILTER_ANY             26u  /* every kind */

/* Resource search entries (RyFindEntry.type). */
#define RY_FIND_FONT   1u  /* a font file; info: its RyFontInfo */
#define RY_FIND_DEMO   2u  /* a demonstration file; no info */
#define RY_FIND_MACRO  3u  /* a macro or overlay; info: its RyMacroInfo */

/* ------------------------------------------------------------------ */
/* Records                                                             */
/* ------------------------------------------------------------------ */
#pragma pack(push, 1)

/* Job options: built by the caller for every sending function. */
typedef struct RyJobOptions {
    uint32_t    flags;          /* RY_JOB_PJL, RY_JOB_SWITCH */
    int32_t     storagePrefix;  /* 2: send "\x1b[K\x01\x00\x01" before selecting a download target */
    int32_t     language;       /* 0 none, 1, 2 PPDS, 3 POSTSCRIPT, 4 GL, 5 PCL */
    int32_t     fontQueryMode;  /* passed to RyFonQueryInfo by RyFonDownload */
    uint8_t     reserved1[4];
    uint16_t    copies;         /* 0: no copies command */
    uint16_t    resourceId;     /* font ID or macro ID */
    uint16_t    ppdsValue1;
    uint16_t    ppdsValue2;
    uint8_t     reserved2[11];
    uint16_t    adapter;        /* network adapter number */
    uint16_t    port;           /* 0: spooler queue or file; else the network port */
    const char *message;        /* panel message and document name; may be NULL */
    uint8_t     switchId;       /* non-zero: replaces the language switch identifier byte */
} RyJobOptions;

/* Font information record filled by RyFonQueryInfo. */
typedef struct RyFontInfo {
    uint32_t flags;
    uint32_t category;
    uint32_t kind;
    uint16_t xResolution;
    uint16_t yResolution;
    uint32_t fileSize;
    uint32_t printerMemory;
    char     description[80];
    char     detail[80];
    char     symbolSet[6];
    char     companionPath1[260];
    char     companionPath2[260];
} RyFontInfo;

/* Macro information record. */
typedef struct RyMacroInfo {
    uint32_t flags;
    char     name[24];
    uint16_t callId;
    int32_t  device;
    uint16_t foundId;
    uint32_t filterMask;
} RyMacroInfo;

/* Demonstration file record. */
typedef struct RyDemoInfo {
    uint32_t flags;
    int32_t  kind;
    char     name[24];
    uint8_t  headerByte;
    int32_t  device;
} RyDemoInfo;

/* Interface level description filled by RyGenQueryApiInfo. */
typedef struct RyApiInfo {
    uint16_t words[64];
} RyApiInfo;

/* Node of the resource search result lists (freed whole by RyFonFindFree). */
typedef struct RyFindEntry {
    char                path[260];
    void               *info;
    struct RyFindEntry *next;
    uint32_t            type;
    uint8_t             nameOffset;
    uint32_t            size;
} RyFindEntry;

/* Node of the data file lists (freed whole by RyDatQueryFilesFree). */
typedef struct RyDataFileEntry {
    char                    path[260];
    char                    description[48];
    struct RyDataFileEntry *next;
} RyDataFileEntry;

/* Keyed data file record. */
typedef struct RyDatRecord {
    char   szKey[6];
    char   szDescr[102];
    char   szEmulation[6];
    char   szCommand[102];
    char   szVarFormat[6];
    double dVarRangeLo;
    double dVarRangeHi;
    double dVarIncrement;
    char   szDuration[2];
} RyDatRecord;

/* One control default of an operator-panel page (8 bytes). */
typedef struct OpcControlDefault {
    uint16_t controlId;
    uint16_t reserved;
    int32_t  value;
} OpcControlDefault;

#pragma pack(pop)

/* Opaque handles. */
typedef struct RyIniHandle RyIniHandle;
typedef struct RyQsfHandle RyQsfHandle;

/* Callbacks (their results are not used by the library). */
typedef int32_t (*RyLineCallback)(char *line, int32_t value);
typedef int32_t (*RyFindProgress)(RyFontInfo *info, uint32_t percent);
typedef int32_t (*RyZipProgress)(const char *path, uint32_t compressedSize,
                                 uint32_t percent);

/* ------------------------------------------------------------------ */
/* General services and settings                                       */
/* ------------------------------------------------------------------ */

/* Fills all 128 bytes of *info with the interface level; returns 1. */
RYAPI int32_t  RYAPI_CALL RyGenQueryApiInfo(RyApiInfo *info);
/* Sends one printer-storage command (operation 1-4) for device 1-5
 * ("ram", "flash1", "flash2", "disk1", "disk2").  Result code. */
RYAPI RyResult RYAPI_CALL RyGenResource(int32_t operation, const char *destination,
                                        RyJobOptions *options, int32_t device);
/* Return 1 when buffer is NULL or size < 1024, else 0; never write the buffer. */
RYAPI int32_t  RYAPI_CALL RyGenQueryAdapters(void *unused1, void *unused2, void *buffer, uint16_t size);
RYAPI int32_t  RYAPI_CALL RyGenQueryQueues(void *unused1, void *unused2, void *buffer, uint16_t size);
/* Releases a block the library handed out (QSF variable blocks...); NULL does nothing. */
RYAPI void     RYAPI_CALL RyMemFree(void *block);
/* Connection kind of a network port: 0x800, 0x20, 2, 4, or 0 (no network module). */
RYAPI uint32_t RYAPI_CALL RyNetGetType(uint16_t port);
/* Text written after "serverdict begin " in PostScript exitserver headers.
 * 1 to 15 decimal digits: 0; anything else: 1, setting unchanged.  Default "0". */
RYAPI RyResult RYAPI_CALL RyGenSetServerPassword(const char *password);
/* Copyright notice of generated metrics files: 0 to 60 printable
 * characters: 0; anything else: 1, setting unchanged. */
RYAPI RyResult RYAPI_CALL RyGenSetCopyright(const char *notice);
/* A short static English text for a result code ("unknown result code" for
 * a value outside the table); never NULL, never to be freed. */
RYAPI const char *RYAPI_CALL RyGenResultText(RyResult code);

/* ------------------------------------------------------------------ */
/* Data sending, keyed data files, data file lists                     */
/* ------------------------------------------------------------------ */

/* Sends a file unchanged, framed as options ask; append != 0 appends to a
 * file destination.  Result code (1, 2, 3, 6, 7, 11, 14, 26...). */
RYAPI RyResult RYAPI_CALL RyDatSendFile(const char *path, const char *destination,
                                        RyJobOptions *options, int32_t append);
/* Sends "%path" (as RyDatSendFile), "$escaped text" or hexadecimal pairs. */
RYAPI RyResult RYAPI_CALL RyDatSendString(const char *text, const char *destination,
                                          RyJobOptions *options, int32_t append);
/* Keyed data files: handle 0-3 or a negative code; released by RyDatCloseFile. */
RYAPI int16_t  RYAPI_CALL RyDatOpenFile(const char *path, int32_t unused, int32_t mode);
RYAPI int16_t  RYAPI_CALL RyDatCloseFile(int16_t handle);
RYAPI int16_t  RYAPI_CALL RyDatGetFirstKey(int16_t handle, RyDatRecord *record);
RYAPI int16_t  RYAPI_CALL RyDatGetNextKey(int16_t handle, RyDatRecord *record);
RYAPI int16_t  RYAPI_CALL RyDatQueryCount(const char *path, RyDatRecord *record, int32_t mode);
RYAPI int16_t  RYAPI_CALL RyDatQueryCounts(const char *path, uint16_t counters[12], int32_t mode);
/* List of described data files; freed whole by RyDatQueryFilesFree. */
RYAPI RyDataFileEntry *RYAPI_CALL RyDatQueryFiles(const char *directory, int32_t kind, uint16_t *count);
RYAPI void     RYAPI_CALL RyDatQueryFilesFree(RyDataFileEntry *list);

/* ------------------------------------------------------------------ */
/* INI engine, operator-panel files, QSF files                         */
/* ------------------------------------------------------------------ */

/* INI handles are released by RyIniClose, which rewrites a changed file.
 * A handle is a load-modify-replace of the whole file: the file is read at
 * the open and replaced whole (atomically) at the close, so of two handles
 * open on one file at once the later close wins.  Processes or threads that
 * write the same file must coordinate; the library takes no locks.  Open
 * modes: RY_INI_*. */
RYAPI RyIniHandle *RYAPI_CALL RyIniOpen(const char *path);
RYAPI RyIniHandle *RYAPI_CALL RyIniOpen2(const char *path, int32_t mode);
RYAPI int32_t  RYAPI_CALL RyIniClose(RyIniHandle *ini);
/* The returned text belongs to the handle and is valid until it changes. */
RYAPI const char *RYAPI_CALL RyIniRead(RyIniHandle *ini, const char *section, const char *key);
RYAPI RyResult RYAPI_CALL RyIniRead2(RyIniHandle *ini, const char *section, const char *key,
                                     const char *defaultText, char *buffer, uint32_t size,
                                     uint32_t *count);
RYAPI int32_t  RYAPI_CALL RyIniWrite(RyIniHandle *ini, const char *section, const char *key, const char *value);
RYAPI int32_t  RYAPI_CALL RyIniWriteAll(RyIniHandle *ini, const char *section, const char *key, const char *value);
RYAPI int32_t  RYAPI_CALL RyIniDelete(RyIniHandle *ini, const char *section, const char *key, const char *value);
/* Operator-panel configuration "opc%03u.cfg"; released by RyOpcUnregisterCfg. */
RYAPI RyIniHandle *RYAPI_CALL RyOpcRegisterCfg(int16_t number, const char *directory);
RYAPI int32_t  RYAPI_CALL RyOpcUnregisterCfg(RyIniHandle *ini);
/* Writes the file name "opc%03u.cfg" of a configuration number into buffer
 * (at least 18 bytes, the longest name with its NUL); 1, or 0 for NULL. */
RYAPI int32_t  RYAPI_CALL RyOpcGetFileName(int16_t number, char *buffer);
RYAPI void     RYAPI_CALL RyOpcGetSpinControlLimits(RyIniHandle *ini, int16_t id,
                                                    int32_t *low, int32_t *high, int32_t *step);
RYAPI int16_t  RYAPI_CALL RyOpcGetTextListing(RyIniHandle *ini, int16_t id, int16_t sub,
                                              uint16_t *values, int16_t size);
RYAPI int16_t  RYAPI_CALL RyOpcGetMaxEditLength(RyIniHandle *ini, int16_t id);
RYAPI int16_t  RYAPI_CALL RyOpcGetPageDefaults(RyIniHandle *ini, int16_t page,
                                               OpcControlDefault *entries, int16_t size);
RYAPI int16_t  RYAPI_CALL RyOpcGetPageOmVars(RyIniHandle *ini, int16_t page, uint8_t *bytes, int16_t size);
/* Word checksum of the file at path, or, when path is NULL or empty, of the
 * open file `handle` (on POSIX an open file descriptor: read from its start,
 * left open; one that cannot be positioned gives 8). */
RYAPI RyResult RYAPI_CALL RyFilChecksum(const char *path, uint32_t handle, uint16_t skip, uint16_t *checksum);
/* QSF handles are released by RyQsfClose; variable blocks by RyMemFree. */
RYAPI RyResult RYAPI_CALL RyQsfOpen(const char *path, uint8_t kind, RyQsfHandle **handle);
RYAPI void     RYAPI_CALL RyQsfClose(RyQsfHandle *qsf);
RYAPI RyResult RYAPI_CALL RyQsfGetVariables(RyQsfHandle *qsf, int32_t table, uint8_t **block, uint16_t *count);
RYAPI RyResult RYAPI_CALL RyQsfIniGetSection(RyIniHandle *ini, int32_t list, uint8_t entry,
                                             uint16_t **block, uint16_t *count);

/* ------------------------------------------------------------------ */
/* Fonts                                                               */
/* ------------------------------------------------------------------ */

/* Identifies the font file at path (at most 260 characters) and describes it
 * in *info (cleared first; kind RY_FONT_KIND_*, category RY_FONT_CATEGORY_*,
 * flags RY_FONT_FLAG_*).  mode: RY_QUERY_* companion requirements;
 * acceptMetrics 0 refuses metrics-only files with 27.  Result code: 0; 1;
 * 2 no file; 3; 11; 27 not a supported font; 32 a required companion is
 * missing (the record stays filled); 37 an AFM or INF file over 65534 bytes. */
RYAPI RyResult RYAPI_CALL RyFonQueryInfo(const char *path, RyFontInfo *info, int32_t mode, int32_t acceptMetrics);
/* Sends the font file to the destination (appending to a file) for storage
 * in target 1 to 5.  Result code (1, 2, 3, 4, 6, 7, 11, 14, 26, 27, 37). */
RYAPI RyResult RYAPI_CALL RyFonDownload(const char *fontPath, const char *destination,
                                        RyJobOptions *options, int32_t target);
/* Converts font metrics: mode 1 AFM (+INF) -> PFM, 2 AFM -> PFM and PSM
 * (named from target), 3 PFM -> AFM, 4 printer font -> PBM, 5 PCL soft font
 * -> PFM, 6 the TFM file named in *fontInfo (fontType 2 or 4) -> PFM.  An
 * absent or empty target is derived from source; a target is replaced only
 * by a complete file.  Result code (1, 2, 3, 7, 11, 27, 36, 37: an AFM or
 * INF file over 65534 bytes). */
RYAPI RyResult RYAPI_CALL RyFonConvert(const char *source, const char *target, RyFontInfo *fontInfo,
                                       int32_t fontType, int32_t mode);

/* ------------------------------------------------------------------ */
/* Macros and overlays, demonstration files                            */
/* ------------------------------------------------------------------ */

/* Whether the file already is a macro or overlay of options->language; on
 * success writes the macro ID (options->resourceId, info->foundId), name,
 * device and flag 0x01 back.  Result code (0, 1, 2, 3, 6, 11, 27, 29). */
RYAPI RyResult RYAPI_CALL RyMacValidate(const char *path, RyJobOptions *options, RyMacroInfo *info);
/* Writes the print file as a macro or overlay file; the file appears only
 * when complete.  Result code (1, 2, 3, 4, 6, 7, 11, 14, 26, 27, 29, 37). */
RYAPI RyResult RYAPI_CALL RyMacCreate(const char *source, const char *output,
                                      RyJobOptions *options, RyMacroInfo *info);
/* Prints the macro once as an overlay, stores it, or sends it unchanged
 * (RY_MACRO_*); macroState 29 frames a print file, 0 sends a macro file as
 * it is.  Result code (1, 2, 3, 4, 6, 7, 11, 14, 26, 27, 29, 37). */
RYAPI RyResult RYAPI_CALL RyMacDownload(const char *source, const char *destination, RyJobOptions *options,
                                        RyMacroInfo *info, int32_t downloadMode, uint32_t macroState);
/* Switches automatic overlay of macro options->resourceId on or off.
 * Result code (1, 3, 4, 7, 14, 26). */
RYAPI RyResult RYAPI_CALL RyMacActivate(const char *destination, RyJobOptions *options, uint32_t enable);
/* Deletes macro options->resourceId.  Result code (1, 3, 4, 7, 14, 26). */
RYAPI RyResult RYAPI_CALL RyMacDelete(const char *destination, RyJobOptions *options);
/* Stores the demonstration file in device 2 to 5 in the form demo->kind
 * (emptying a file destination first); sets options->language by the form.
 * Result code (1, 2, 3, 4, 6, 7, 11, 14, 26, 27, 37). */
RYAPI RyResult RYAPI_CALL RyDemDownload(const char *path, const char *destination,
                                        RyJobOptions *options, RyDemoInfo *demo);

/* ------------------------------------------------------------------ */
/* File utilities and path texts                                       */
/* ------------------------------------------------------------------ */

/* 1 when the path names an existing, readable file or directory, else 0. */
RYAPI int32_t  RYAPI_CALL RyFilExists(const char *path);
/* Size of the first entry matching the path (wildcards allowed); 0 if none. */
RYAPI uint32_t RYAPI_CALL RyFilQuerySize(const char *path);
/* Copies source over target.  Result code (2, 5, 16, 31, 1, 28, 20, 27, 36). */
RYAPI RyResult RYAPI_CALL RyFilCopy(const char *source, const char *target);
/* Copies source to the first free name NAME.001 ... NAME.998 and writes that
 * name into backupName (at least 261 bytes).  27: no source; 37: all taken. */
RYAPI RyResult RYAPI_CALL RyFilBackup(const char *source, char *backupName);
/* Rewrites a text file line by line through callback (lines of at most 2047
 * characters, line end included; an emptied line is dropped).  The file is
 * replaced only when the whole new text was written. */
RYAPI RyResult RYAPI_CALL RyFilModify(const char *path, int32_t value, RyLineCallback callback);
/* Creates every missing directory of path; createdNames (>= 261 bytes or
 * NULL) receives the created components, each after a separator. */
RYAPI RyResult RYAPI_CALL RyFilMakePath(const char *path, char *createdNames);
/* File-name part of path in capital letters into target (>= 261 bytes);
 * returns target, or NULL when the result would not fit. */
RYAPI char    *RYAPI_CALL RyStrCpyFile(char *target, const char *path);
/* Directory part of path (with its last separator) in capital letters. */
RYAPI char    *RYAPI_CALL RyStrCpyPath(char *target, const char *path);

/* ------------------------------------------------------------------ */
/* ZIP                                                                 */
/* ------------------------------------------------------------------ */

/* Extracts the members matching pattern (all when NULL or empty) into the
 * current directory, never outside it and never through a link; progress
 * (may be NULL) is called after each member.  27: corrupt or unsupported
 * data (after the remaining members); 31: a member that cannot be written. */
RYAPI RyResult RYAPI_CALL RyZipExplode(const char *archive, const char *pattern, RyZipProgress progress);
/* Creating archives is not provided: 32 (1 for an unusable argument). */
RYAPI RyResult RYAPI_CALL RyZipImplode(const char *archive, const char *names, RyZipProgress progress);

/* ------------------------------------------------------------------ */
/* Resource search: lists freed whole by RyFonFindFree                 */
/* ------------------------------------------------------------------ */

/* Each search lists the regular files of `directory` (and, when recurse is
 * nonzero, of its subdirectories) that it accepts, newest first.  *count
 * (required) holds the most entries wanted on entry (0: 32767) and the
 * entries listed on return; refused arguments give NULL and leave it as it
 * was.  The list, its entries and their info blocks are the library's until
 * RyFonFindFree.
 * RyFonFind: font files (RyFonQueryInfo) of typeFilter 1-26 and
 * categoryFilter 1-5, one per description; the GLUE.TXT of each directory
 * first for filters that take scalable PCL fonts.  RyFonFind2 also calls
 * progress (may be NULL) before each file and for each font listed. */
RYAPI RyFindEntry *RYAPI_CALL RyFonFind(const char *directory, uint16_t *count, int32_t typeFilter,
                                        int32_t categoryFilter, int32_t mode, int32_t recurse);
RYAPI RyFindEntry *RYAPI_CALL RyFonFind2(const char *directory, uint16_t *count, int32_t typeFilter,
                                         int32_t categoryFilter, int32_t mode, int32_t recurse,
                                         RyFindProgress progress);
/* Macros and overlays that RyMacValidate accepts for language 1-5. */
RYAPI RyFindEntry *RYAPI_CALL RyMacFind(const char *directory, uint16_t *count, int32_t language,
                                        int32_t mode, int32_t recurse);
/* Every file whose extension is not excluded (demonstration files). */
RYAPI RyFindEntry *RYAPI_CALL RyDemFind(const char *directory, uint16_t *count, int32_t unused, int32_t recurse);
/* Frees a whole list of any search (NULL: nothing). */
RYAPI void     RYAPI_CALL RyFonFindFree(RyFindEntry *list);

#ifdef __cplusplus
}
#endif

#endif /* RYAPI_H */
