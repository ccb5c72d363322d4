#pragma once
// The hatch plug-ins' settings dialog of a windowed program: the technology's slider runner shown as the
// user-interface layer's slider dialog. A program installs it once at start and removes it at the end.

void InstallHatchSliderDialog();
void RemoveHatchSliderDialog();
