// Run by the mower when it falls below its blow-up height: it catches fire and is wrecked.
void OnCreate()
{
int i_player = -1;
}

void DamageKill()
{
i_player = EntGetByName("Player");
if (i_player != -1)
{
EntMowerSetHealth(i_player, 0.0);
ShowMessage("The mower is wrecked!");
}
EntKill(i_my_id);
}

void Main()
{
}
