#!/bin/sh
# A private CUPS server for the tests: configuration, spool, logs and a Unix
# socket in a temporary directory, listening only on a free loopback port,
# with one pass-through queue "testq" whose device is a file in that
# directory.
#
# Sourced:   . private-cupsd.sh; pcups_start || exit 1; ...; pcups_stop
# Command:   eval "$(private-cupsd.sh start)" ... private-cupsd.sh stop "$PCUPS_DIR"
#
# pcups_start exports CUPS_SERVER (the private socket), PCUPS_DIR, PCUPS_OUT
# (the device file: the last job), PCUPS_JOBS (a copy of every job as
# <job-id>.prn), PCUPS_PID, PCUPS_PORT and PCUPS_QUEUE.  pcups_stop kills only
# that server, by its pid, and removes the directory (PCUPS_KEEP=1 keeps it).

pcups_log() { echo "private-cupsd: $*" >&2; }

# Is $1 the cupsd started with $2/cupsd.conf (and not a zombie)?
pcups_is_ours() {
    [ -r "/proc/$1/cmdline" ] || return 1
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
    [ "$state" = "Z" ] && return 1
    # The process may end while its command line is read.
    { tr '\0' ' ' < "/proc/$1/cmdline"; } 2>/dev/null | grep -q -- "-c $2/cupsd.conf"
}

# Does pid $1 hold a listening socket on 127.0.0.1:$2?
pcups_holds_port() {
    hexport=$(printf '%04X' "$2")
    inodes=$(awk -v p="0100007F:$hexport" '$2 == p && $4 == "0A" { print $10 }' /proc/net/tcp)
    [ -n "$inodes" ] || return 1
    for inode in $inodes; do
        ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\[$inode\]" && return 0
    done
    return 1
}

pcups_write_config() {  # dir port
    d=$1 port=$2
    cat > "$d/cupsd.conf" <<EOF
LogLevel info
MaxLogSize 0
Listen 127.0.0.1:$port
Listen $d/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat > "$d/cups-files.conf" <<EOF
FatalErrors config listen
FileDevice Yes
User lp
Group lp
SystemGroup root
LogFileGroup root
ServerRoot $d/etc
ServerKeychain $d/etc/ssl
CreateSelfSignedCerts no
CacheDir $d/cache
StateDir $d/run
RequestRoot $d/spool
TempDir $d/spool/tmp
Printcap $d/run/printcap
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
EOF
}

pcups_write_queue_files() {  # dir
    d=$1
    cat > "$d/bin/passthru" <<EOF
#!/bin/sh
# Copies the document unchanged to stdout (the device file) and keeps a copy
# per job in jobs/<job-id>.prn.
keep=$d/jobs/\$1.prn
if [ \$# -ge 6 ]; then exec tee -- "\$keep" < "\$6"; else exec tee -- "\$keep"; fi
EOF
    chmod 0755 "$d/bin/passthru"
    cat > "$d/passthrough.ppd" <<EOF
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PASSTHRU.PPD"
*Manufacturer: "Generic"
*Product: "(Pass-through)"
*ModelName: "Generic Pass-through"
*ShortNickName: "Generic Pass-through"
*NickName: "Generic Pass-through"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/vnd.cups-raw 0 $d/bin/passthru"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
EOF
}

pcups_start() {
    [ -x /usr/sbin/cupsd ] || { pcups_log "cupsd is not installed (cups-daemon)"; return 1; }
    command -v lpadmin >/dev/null 2>&1 || { pcups_log "lpadmin is not installed (cups-client)"; return 1; }
    d=$(mktemp -d /tmp/pcups.XXXXXX) || return 1
    if [ ${#d} -gt 90 ]; then pcups_log "temporary path too long: $d"; rm -rf "$d"; return 1; fi
    chmod 0755 "$d"
    mkdir -p "$d/etc/ppd" "$d/etc/ssl" "$d/cache" "$d/run" "$d/spool/tmp" "$d/log" "$d/jobs" "$d/bin"
    chown lp:lp "$d/jobs" 2>/dev/null || chmod 0777 "$d/jobs"
    pcups_write_queue_files "$d"
    attempt=0
    while [ $attempt -lt 5 ]; do
        attempt=$((attempt + 1))
        port=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000 ))
        pcups_write_config "$d" "$port"
        rm -f "$d/cups.sock"
        /usr/sbin/cupsd -f -c "$d/cupsd.conf" -s "$d/cups-files.conf" >"$d/log/cupsd.out" 2>&1 &
        pid=$!
        echo "$pid" > "$d/cupsd.pid"
        ready=0 i=0
        while [ $i -lt 750 ]; do
            if lpstat -h "$d/cups.sock" -r 2>/dev/null | grep -q "scheduler is running"; then ready=1; break; fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.02
            i=$((i + 1))
        done
        if [ $ready = 1 ] && pcups_holds_port "$pid" "$port"; then
            break
        fi
        kill -TERM "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=""
    done
    if [ -z "$pid" ]; then
        pcups_log "cupsd did not start; see $d/log"
        cat "$d/log/error_log" "$d/log/cupsd.out" >&2 2>/dev/null
        rm -rf "$d"
        return 1
    fi
    if ! lpadmin -h "127.0.0.1:$port" -p testq -E -v "file://$d/out.prn" -P "$d/passthrough.ppd" \
            >"$d/log/lpadmin.out" 2>&1 ||
       ! lpadmin -h "127.0.0.1:$port" -d testq >>"$d/log/lpadmin.out" 2>&1 ||
       ! lpstat -h "127.0.0.1:$port" -p testq >/dev/null 2>&1; then
        pcups_log "cannot add the queue:"; cat "$d/log/lpadmin.out" >&2
        PCUPS_PID=$pid PCUPS_DIR=$d pcups_stop
        return 1
    fi
    export CUPS_SERVER="$d/cups.sock" PCUPS_DIR="$d" PCUPS_OUT="$d/out.prn" PCUPS_JOBS="$d/jobs" \
           PCUPS_PID="$pid" PCUPS_PORT="$port" PCUPS_QUEUE=testq
    return 0
}

pcups_stop() {  # [pid] [dir]
    pid=${1:-${PCUPS_PID:-}} d=${2:-${PCUPS_DIR:-}}
    [ -n "$d" ] || return 0
    [ -n "$pid" ] || pid=$(cat "$d/cupsd.pid" 2>/dev/null)
    if [ -n "$pid" ] && pcups_is_ours "$pid" "$d"; then
        kill -CONT "$pid" 2>/dev/null
        kill -TERM "$pid" 2>/dev/null
        i=0
        while [ $i -lt 250 ] && pcups_is_ours "$pid" "$d"; do sleep 0.02; i=$((i + 1)); done
        pcups_is_ours "$pid" "$d" && kill -KILL "$pid" 2>/dev/null
    fi
    [ "${PCUPS_KEEP:-0}" = 1 ] || rm -rf "$d"
    return 0
}

pcups_wait_jobs() {  # [seconds]
    limit=$(( ${1:-10} * 50 )) i=0
    while [ $i -lt $limit ]; do
        [ -z "$(lpstat -h "$PCUPS_DIR/cups.sock" -o testq 2>/dev/null)" ] && return 0
        sleep 0.02
        i=$((i + 1))
    done
    return 1
}

case "${0##*/}" in
private-cupsd.sh)
    case "${1:-}" in
    start)
        pcups_start >&2 || exit 1
        echo "export CUPS_SERVER='$CUPS_SERVER' PCUPS_DIR='$PCUPS_DIR' PCUPS_OUT='$PCUPS_OUT'" \
             "PCUPS_JOBS='$PCUPS_JOBS' PCUPS_PID='$PCUPS_PID' PCUPS_PORT='$PCUPS_PORT' PCUPS_QUEUE=testq"
        ;;
    stop) pcups_stop "" "${2:-}" ;;
    wait) PCUPS_DIR=${2:-} pcups_wait_jobs "${3:-10}" ;;
    *) echo "usage: private-cupsd.sh start | stop DIR | wait DIR [SECONDS]" >&2; exit 2 ;;
    esac
    ;;
esac
