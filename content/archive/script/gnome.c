// A garden gnome: bumped by the mower it squeaks, spins round and costs a little reputation.
// It reacts at most once a second however long the mower pushes against it.
void OnCreate()
{
int i_ready = 1;
float f_dir = 0.0;
SetOnTouch(i_my_id, 1);
}

void OnTouch()
{
if (i_ready == 1)
{
i_ready = 0;
SoundEntPlay(i_my_id, "sound\\squeak.wav");
f_dir = EntGetDirection(i_my_id);
f_dir += 3.14;
EntSetTargetDirection(i_my_id, f_dir);
EntForceMod(i_my_id, 0.0, 30.0, 0.0);
ReputationMod(-1.0);
ShowMessage("Squeak! Mind the gnomes.");
}
}

void Main()
{
again:
Wait(1000);
i_ready = 1;
goto again;
}
