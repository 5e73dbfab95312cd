# Shared by run.sh and test.sh: the Debian packages the program needs, installed when missing.
PENDREL_RUN_PACKAGES="cmake ninja-build g++ qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 xvfb xauth breeze-icon-theme libqt6svg6"
PENDREL_TEST_PACKAGES="xxd dos2unix python3 clang libclang-rt-14-dev python3-pygments imagemagick libjpeg-turbo-progs libreoffice-calc-nogui python3-uno libqscintilla2-qt6-dev libkf5syntaxhighlighting-tools xdotool xclip pandoc unrtf libreoffice-writer-nogui python3-xlrd python3-xlwt python3-olefile gnumeric poppler-utils xdg-utils desktop-file-utils libfile-mimeinfo-perl shared-mime-info sqlite3 postgresql libxml2-utils unixodbc libsqliteodbc"
# Outside oracles from npm, pinned in tests/oracle/package.json.
PENDREL_NODE_PACKAGES="nodejs npm"

pendrel_install() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# The npm oracles and the bench peer; a failed download leaves their tests skipping with a message.
pendrel_install_oracles() {
    if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        pendrel_install $PENDREL_NODE_PACKAGES || true
    fi
    if command -v npm >/dev/null 2>&1; then
        npm install --prefix tests/oracle --no-audit --no-fund --loglevel=error ||
            echo "warning: npm oracles not installed; their tests will skip"
        # The text model benchmark's peer, so that it prints its ratios.
        npm install --prefix bench/peers --no-audit --no-fund --loglevel=error ||
            echo "warning: the benchmark peer is not installed; the bench skips its ratios"
    fi
}
