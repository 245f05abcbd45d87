/*
 * Builds two sample machines in memory as one Tree, which the caller writes out. sample_machine()
 * adds a machine file and a drive C: for each player, then the frame pictures and the disc.ini
 * that lists them. Both machine files point to the same disc folder, so the pictures are stored
 * once. Values that several files must agree on, such as the disc folder, the disc identifier and
 * the index name, come from shared constants, and frame_file() gives a picture's name both to the
 * list and to the file.
 */
#include "sample_machine.h"

#include <cstdio>
#include <string>

#include "frames.h"
#include "pictures.h"
#include "sample_index.h"
#include "toponyms.h"

namespace mkdata {
namespace {

const char* const kDiscFolder = "bench/discs/Vok00SMP";

// A real number in the "C" locale, without trailing zeros ("2.0" keeps one decimal).
std::string real(double v) {
  char b[40];
  // Six decimals, then zeros are dropped from the end, down to the one right after the point:
  // 46.783500 gives "46.7835" and 2.000000 gives "2.0".
  std::snprintf(b, sizeof b, "%.6f", v);
  std::string s = b;
  while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s;
}

// `drives` is the folder that holds the C tree. `model` goes before the disc folder in the COM1
// value, as in "bench:LDP-1450,bench/discs/Vok00SMP".
std::string machine_file(const std::string& drives, const std::string& model) {
  return "; Vok sample machine\n"
         "[Drives]\n"
         "C=" + drives + "/C\n"
         "P=../bin\n"
         "[Windows]\n"
         "WindowsDir=C:\\WINDOWS\n"
         "SystemDir=C:\\WINDOWS\\SYSTEM\n"
         "ProgramDir=P:\\\n"
         "[Machine]\n"
         "Cpu=486\n"
         "Share=1\n"
         "RunDir=run\n"
         "[Clock]\n"
         "Mode=real\n"
         "[Ports]\n"
         "COM1=bench:" + model + "," + kDiscFolder + "\n"
         "Default=9600,n,8,1\n"
         "[Bench]\n"
         "Input0=COM1\n"
         "[Display]\n"
         "Width=800\n"
         "Height=600\n"
         "Bpp=8\n"
         "[Printers]\n"
         "Vok Page Printer=VOKPRN,LPT1:\n"
         "Default=Vok Page Printer\n"
         "Spool=C:\\WINDOWS\\SPOOL\n";
}

// The printer is "name,driver,port" under [windows] and "name=driver,port" under [devices]. The
// two must stay in step with each other and with [Printers] in machine_file().
std::string win_ini() {
  return "[windows]\n"
         "device=Vok Page Printer,VOKPRN,LPT1:\n"
         "[intl]\n"
         "iCountry=2\n"
         "iMeasure=0\n"
         "sThousand=\" \"\n"
         "sDecimal=,\n"
         "iDigits=2\n"
         "[devices]\n"
         "Vok Page Printer=VOKPRN,LPT1:\n";
}

// BD_Navig takes kIndexName, which also names the .CEL file that drive_c() puts in the
// RepertoireNavig folder.
std::string vok_ini(const std::string& player_model) {
  return "[CarteVideo]\n"
         "Modele=Bravado16\n"
         "[LecteurPrincipal]\n"
         "Modele=" + player_model + "\n"
         "Mode=COM1:96,n,8,1\n"
         "SourceVideo=0\n"
         "IDDisque=" + kDiscId + "\n"
         "[RaimaDataManager]\n"
         "RepertoireDatum=C:\\VOK\\NAVIG\n"
         "RepertoireNavig=C:\\VOK\\NAVIG\n"
         "RepertoireInterne=C:\\VOK\\NAVIG\n"
         "RepertoireUsager=C:\\VOK\\DB\\\n"
         "BD_Navig=" + kIndexName + "\n"
         "IDUsager=TEST\n"
         "[Initialisation]\n"
         "Sauvegarde=1\n"
         "Hemisphere=0\n"
         "Datum=1\n"
         "AfficheCoord=0\n"
         "SymbolCoordGeo=0\n"
         "CibleZoom=0\n"
         "DelaiCibleZoom=5\n"
         "MarqueurCentre=1\n"
         "DetectPortCom=1\n"
         "AideContextuelle=1\n"
         "SignalAttenue=0\n"
         "SauvegardeSC=1\n"
         "SelectCoucheCoord=50,50,700,500,250,250\n"
         "iMeasure=0\n";
}

// Pads to four digits: 6 gives frame0006.bmp. A uint32_t has at most ten digits, so the longest
// name is 19 characters and fits the buffer.
std::string frame_file(uint32_t frame) {
  char b[24];
  std::snprintf(b, sizeof b, "frame%04u.bmp", frame);
  return b;
}

void drive_c(Tree& tree, const std::string& root, const std::string& player_model) {
  tree.add_text(root + "/WINDOWS/WIN.INI", win_ini());
  tree.add_text(root + "/WINDOWS/vok.ini", vok_ini(player_model));
  // No file is added under this folder here, so it has to be asked for by name; VOK/DB below is
  // the same.
  tree.add_dir(root + "/WINDOWS/SPOOL");
  tree.add(root + "/WINDOWS/SYSTEM/USER.EXE", Bytes{'M', 'Z'});
  for (const auto& [name, bytes] : sample_pictures()) tree.add(root + "/VOK/" + name, bytes);
  tree.add_text(root + "/VOK/NAVIG/" + kIndexName + ".CEL", cell_table_text());
  for (const ToponymFile& f : sample_toponyms())
    tree.add_text(root + "/VOK/TOPONYME/QUEBEC/" + f.file, toponym_text(f));
  tree.add_dir(root + "/VOK/DB");
}

}  // namespace

std::string cell_table_text() {
  std::string s = "; code, format, theme, cell, datum, south, north, west, east\n";
  for (const SampleCell& c : sample_cells()) {
    SampleBox b = cell_box(c);
    s += std::to_string(c.code) + ", " + real(c.format) + ", " + std::to_string(c.theme) + ", " +
         std::to_string(c.cell) + ", " + std::to_string(c.datum) + ", " + real(b.south) + ", " + real(b.north) +
         ", " + real(b.west) + ", " + real(b.east) + "\n";
  }
  return s;
}

Tree sample_machine() {
  Tree tree;
  tree.add_text("vok-machine.ini", machine_file("drives", "LDP-1450"));
  tree.add_text("vok-machine-dummy.ini", machine_file("drives-dummy", "Dummy"));
  drive_c(tree, "drives/C", "Sony LDP-1450");
  drive_c(tree, "drives-dummy/C", "Dummy");
  tree.add_dir("run");

  // The list grows in the loop that adds the pictures, so each listed frame has its file; disc.ini
  // is added last, once its text is complete.
  std::string disc = "[Disc]\nIdentifier=" + kDiscId + "\nLastFrame=" + std::to_string(kDiscLastFrame) +
                     "\nAddressing=frame\n[Frames]\n";
  for (const SampleFrame& f : sample_frames()) {
    disc += std::to_string(f.frame) + "=" + frame_file(f.frame) + "\n";
    tree.add(std::string(kDiscFolder) + "/" + frame_file(f.frame), bmp24(render_frame(f)));
  }
  disc += std::to_string(kCalibrationFrame) + "=" + frame_file(kCalibrationFrame) + "\n";
  tree.add(std::string(kDiscFolder) + "/" + frame_file(kCalibrationFrame), bmp24(render_calibration_frame()));
  tree.add_text(std::string(kDiscFolder) + "/disc.ini", disc);
  return tree;
}

}  // namespace mkdata
