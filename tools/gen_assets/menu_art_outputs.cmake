# The menu screens' stand-in art and the levels' objective pictures (tools/gen_assets/menu_art.cpp).
list(APPEND gen_outputs
  assets/UI/menu/menu_background.png assets/UI/menu/icon_start.png assets/UI/menu/icon_level_select.png
  assets/UI/menu/icon_back.png assets/UI/menu/icon_discord.png assets/UI/menu/button_panel.png
  assets/UI/menu/button_focus_frame.png assets/UI/menu/button_disabled.png
  assets/UI/level_select/card_frame.png assets/UI/level_select/card_locked.png
  assets/UI/level_select/card_focus.png assets/UI/level_select/coming_soon.png)
foreach(level 1 2 3_1 3_2 4 5 6_1 6_2 6_3 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24)
  list(APPEND gen_outputs assets/UI/HUD/level${level}.png)
endforeach()
list(APPEND gen_outputs assets/UI/HUD/tutorial.png)
