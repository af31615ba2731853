// The game library; components are added beside this file.
