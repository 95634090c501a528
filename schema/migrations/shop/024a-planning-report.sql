-- The printed day of the reservation planner.
INSERT INTO reports (orden, descripcion, mascara, clave, impresora, copias, impresora2)
SELECT 1, 'Planning de reservas', 'Listados\\PlanningReservas.fr3', 'PlanningReservas', 'Default', 1, 'None'
FROM dual WHERE NOT EXISTS (SELECT 1 FROM reports WHERE clave = 'PlanningReservas');
