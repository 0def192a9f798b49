-- Diners & Breakfast: all-day breakfast, griddle plates, burgers and bottomless coffee.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000004', $doc$
{
  "categories": [
    {"key": "breakfast", "name": "All-Day Breakfast", "description": "Eggs any style, served all day", "icon": "egg-fried", "color": "#FFB703"},
    {"key": "griddle", "name": "From the Griddle", "description": "Pancakes, waffles and French toast", "icon": "croissant", "color": "#E09F3E"},
    {"key": "lunch", "name": "Burgers & Sandwiches", "description": "Served with fries or coleslaw", "icon": "sandwich", "color": "#9E2A2B"},
    {"key": "plates", "name": "Blue Plate Specials", "description": "Comfort food like mom made", "icon": "utensils-crossed", "color": "#335C67"},
    {"key": "shakes", "name": "Shakes & Sweets", "description": "Hand-spun shakes and pie by the slice", "icon": "milk", "color": "#FF8FAB"},
    {"key": "coffee", "name": "Coffee & Drinks", "description": "Bottomless drip coffee", "icon": "coffee", "color": "#6F4E37"}
  ],
  "modifier_groups": [
    {"key": "eggs", "name": "Eggs", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Scrambled", 0, true], ["Over Easy", 0], ["Over Medium", 0], ["Sunny Side Up", 0], ["Poached", 0], ["Egg Whites", 1.00]]},
    {"key": "breakfast_meat", "name": "Breakfast Meat", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Bacon", 0, true], ["Sausage Links", 0], ["Ham Steak", 1.50], ["Turkey Sausage", 0.50]]},
    {"key": "toast", "name": "Toast", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["White", 0, true], ["Wheat", 0], ["Rye", 0], ["Sourdough", 0], ["Biscuit", 0.75], ["English Muffin", 0]]},
    {"key": "griddle_extras", "name": "Toppings", "selection_type": "multiple", "required": false, "min": 0, "max": 3,
     "options": [["Blueberries", 1.25], ["Chocolate Chips", 1.00], ["Strawberries & Cream", 1.75], ["Pecans", 1.25], ["Real Maple Syrup", 2.00]]},
    {"key": "sandwich_side", "name": "Side", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Fries", 0, true], ["Coleslaw", 0], ["Onion Rings", 1.50], ["Cup of Soup", 2.00]]},
    {"key": "milk", "name": "Milk", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Whole Milk", 0, true], ["Oat Milk", 0.60], ["Almond Milk", 0.60]]}
  ],
  "items": [
    ["breakfast", "Two-Egg Breakfast", "Two eggs, hash browns, breakfast meat and toast", 10.99, "B", ["eggs", "breakfast_meat", "toast"]],
    ["breakfast", "Country Fried Steak & Eggs", "Smothered in sausage gravy with hash browns and toast", 15.49, "R", ["eggs", "toast"]],
    ["breakfast", "Denver Omelette", "Ham, peppers, onions and cheddar with hash browns", 12.99, "", ["toast"]],
    ["breakfast", "Veggie Omelette", "Spinach, mushrooms, tomato and Swiss", 12.49, "", ["toast"]],
    ["breakfast", "Biscuits & Gravy", "Two buttermilk biscuits with sausage gravy", 8.99, "", []],
    ["breakfast", "Huevos Rancheros", "Fried eggs, black beans, ranchero sauce and tortillas", 12.49, "S", ["eggs"]],
    ["griddle", "Buttermilk Pancakes", "Stack of three with whipped butter", 9.49, "B", ["griddle_extras"]],
    ["griddle", "Belgian Waffle", "Crisp outside, fluffy inside", 9.99, "", ["griddle_extras"]],
    ["griddle", "Cinnamon French Toast", "Thick-cut brioche dipped in vanilla custard", 10.49, "R", ["griddle_extras"]],
    ["lunch", "Patty Melt", "Beef patty, Swiss and grilled onions on rye", 12.99, "B", ["sandwich_side"]],
    ["lunch", "Classic Club", "Turkey, bacon, lettuce and tomato, triple-decker", 12.49, "", ["sandwich_side", "toast"]],
    ["lunch", "Reuben", "Corned beef, sauerkraut, Swiss and Russian dressing", 13.49, "", ["sandwich_side"]],
    ["lunch", "Diner Cheeseburger", "Griddled patty, American cheese, pickles and onion", 11.99, "", ["sandwich_side"]],
    ["plates", "Meatloaf Dinner", "With mashed potatoes, gravy and green beans", 14.99, "R", []],
    ["plates", "Hot Turkey Sandwich", "Roast turkey on white bread with gravy and mashed potatoes", 13.49, "", []],
    ["plates", "Chicken & Waffles", "Fried chicken on a Belgian waffle with hot honey", 15.99, "BS", []],
    ["shakes", "Hand-Spun Milkshake", "Vanilla, chocolate or strawberry", 6.49, "B", []],
    ["shakes", "Slice of Apple Pie", "Warm, à la mode on request", 4.99, "", []],
    ["shakes", "Slice of Cherry Pie", "Lattice top, baked daily", 4.99, "", []],
    ["coffee", "Bottomless Coffee", "House blend, refilled as long as you stay", 2.79, "B", ["milk"]],
    ["coffee", "Hot Chocolate", "Topped with whipped cream", 3.49, "", ["milk"]],
    ["coffee", "Fresh Orange Juice", "Squeezed to order", 4.29, "", []],
    ["coffee", "Iced Tea", "Sweet or unsweetened", 2.79, "", []]
  ],
  "tables": [
    {"section": "Counter", "shape": "bar", "capacity": 1, "numbers": ["C1", "C2", "C3", "C4", "C5", "C6"]},
    {"section": "Booths", "shape": "rectangle", "capacity": 4, "numbers": ["1", "2", "3", "4", "5", "6"]},
    {"section": "Tables", "shape": "square", "capacity": 4, "numbers": ["7", "8", "9"]}
  ]
}
$doc$);
