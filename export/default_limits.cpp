// The limits a new limits.ini starts with. They suit a small spacecraft's
// lithium-ion cells and its 3.3 V and 5 V buses, and leave the normal swing
// of a pass between sunlight and eclipse uncoloured.
#include "limits_file.h"

namespace corvane {

std::string DefaultLimitsText() {
  std::string text =
      "# Corvane limits: NAME=LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED\n"
      "# NAME as in the CSV header; leave a part empty for no such limit.\n"
      "# A value beyond a red limit is shown red, beyond a yellow one yellow;\n"
      "# a value exactly on a limit is within it. Corvane reloads this file\n"
      "# when it is saved.\n"
      "\n"
      "# Battery cells (V, mA; the current is negative while discharging)\n";
  for (int cell = 0; cell < 8; ++cell) {
    const std::string name = "Batt" + std::to_string(cell);
    text += name + " Volt=3.3;3.5;4.2;4.25\n";
    text += name + " Curr=-600;-500;500;600\n";
  }
  text +=
      "\n# Solar panel temperatures (C)\n"
      "SP1 Temp=-45;-35;70;85\n"
      "SP2 Temp=-45;-35;70;85\n"
      "SP3 Temp=-45;-35;70;85\n"
      "SP4 Temp=-45;-35;70;85\n"
      "SP5 Temp=-45;-35;70;85\n"
      "\n# Board temperatures (C)\n"
      "daughter_aTemp=-20;-10;45;60\n"
      "daughter_bTemp=-20;-10;45;60\n"
      "\n# Bus voltages (V)\n"
      "Atmel_Volt=3.0;3.15;3.45;3.6\n"
      "daughter_aPwrBusV=4.5;4.75;5.25;5.5\n"
      "daughter_bPwrBusV=3.0;3.15;3.45;3.6\n"
      "fiveV_plPwrBusV=4.5;4.75;5.25;5.5\n"
      "threeV_plPwrBusV=3.0;3.15;3.45;3.6\n";
  return text;
}

}  // namespace corvane
