# Where `cmake --install` puts each format, below the prefix: the places Linux hosts search
# (<libdir>/lv2 for LV2, lib/vst3 for VST3, which the VST3 module layout fixes whatever the libdir).
# The plug-in gets the same folders, so it finds its prefix, and the factory presets, from its own binary.
include(GNUInstallDirs)

set(BRISOLT_INSTALL_LV2_DIR "${CMAKE_INSTALL_LIBDIR}/lv2")
set(BRISOLT_INSTALL_VST3_DIR "lib/vst3")
set(BRISOLT_INSTALL_FACTORY_PRESETS_DIR "${CMAKE_INSTALL_DATADIR}/[Halcyra]/Brisolt/Resources/Presets")

set_property(SOURCE source/presets/InstallLocation.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  BRISOLT_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}"
  BRISOLT_INSTALL_LV2_BINARY_DIR="${BRISOLT_INSTALL_LV2_DIR}/Brisolt.lv2"
  BRISOLT_INSTALL_VST3_BINARY_DIR="${BRISOLT_INSTALL_VST3_DIR}/Brisolt.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux"
  BRISOLT_INSTALL_STANDALONE_BINARY_DIR="${CMAKE_INSTALL_BINDIR}")
