// The neighbour walks up and down along the fence and complains when the mower bumps him.
void OnCreate()
{
int i_ready = 1;
float f_dir = 1.57;
SetOnTouch(i_my_id, 1);
EntSetAnimTexture(i_my_id, "model\\figure.dds");
EntSetAnimByName(i_my_id, "walk", 0);
EntSetPhysics(i_my_id, 1);
EntSetSpeed(i_my_id, 1.2);
}

void OnTouch()
{
if (i_ready == 1)
{
i_ready = 0;
ShowMessage("Hey! Watch where you drive that thing!");
}
}

void Main()
{
walk:
Wait(7000);
f_dir += 3.14;
EntSetTargetDirection(i_my_id, f_dir);
i_ready = 1;
goto walk;
}
