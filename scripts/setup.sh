#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the viewer need.
# Idempotent: when every package is already installed, apt-get is not run.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache mold pkg-config git
  # libraries the system links
  libopenscenegraph-dev zlib1g-dev libminizip-dev libsqlite3-dev libjsoncpp-dev
  libcurl4-openssl-dev libssl-dev libopenctm-dev libcminpack-dev libfcl-dev libpugixml-dev
  # LAPACK for the Kriging system; the serial OpenBLAS build serves it at run
  # time (one thread, so tests and benchmarks stay on the cores they are given)
  liblapack-dev libopenblas0-serial
  # reads the older Excel workbooks of the user import
  libfreexl-dev
  # decodes the TIFF pictures the scene library's own reader does not (bilevel
  # scans, CMYK and tiled pictures); that reader uses the same library
  libtiff-dev
  # the directory controller lists a domain's accounts over LDAP; the
  # remembered passwords go to the desktop session's Secret Service
  libldap-dev libsecret-1-dev
  # writes the .xlsx workbooks of the pipeline import's tests
  libxlsxwriter-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev
  # Qt's own Chinese texts (standard buttons, file and colour dialogs)
  qt6-translations-l10n
  # the tessellator that fills the outline font's glyphs (loaded at run time)
  libglu1-mesa
  # the video encoder started as a child process
  ffmpeg
  # the MS Video 1 compressor of the time axis's recordings (libavcodec)
  libavcodec-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libcgal-dev
  xvfb xauth libgl1-mesa-dri fonts-wqy-microhei sqlite3 assimp-utils
  # osgviewer, the reference the graphics benchmark draws the same scenes with
  openscenegraph
  # R's gstat, the reference the Kriging benchmark runs on the same samples
  r-base-core r-cran-gstat r-cran-sp
  # every locale, so tests can show that numbers ignore a comma-decimal locale
  locales-all
  # reads the DXF files the system writes, as an outside check; with
  # matplotlib its drawing add-on renders them for the pixel comparison
  python3-ezdxf
  python3-matplotlib
  # a real FTP server on loopback for the FTP component's tests
  python3-pyftpdlib
  # a real front server (reverse proxy with on-the-fly gzip) on loopback for
  # the HTTP transport's tests; started by the tests from a temporary folder
  nginx
  # a real LDAP directory on loopback for the domain import's tests
  slapd ldap-utils
  # a real Secret Service on a private session bus for the credential store's
  # tests, and an outside client of it
  dbus-daemon gnome-keyring libsecret-tools
  # write the test workbooks of the user import and read its exports, as an outside check
  python3-xlwt python3-xlrd
  # reads the text of the help guide back and renders printed pages, as an outside check
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: done"
