-- Fast Food (QSR): counter service, burgers and chicken, combo meals.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000001', $doc$
{
  "categories": [
    {"key": "combos", "name": "Combo Meals", "description": "A main with regular fries and a drink", "icon": "star", "color": "#FFB703"},
    {"key": "burgers", "name": "Burgers", "description": "Flame-grilled beef on toasted buns", "icon": "hamburger", "color": "#FB8500"},
    {"key": "chicken", "name": "Chicken", "description": "Crispy and grilled chicken", "icon": "drumstick", "color": "#E63946"},
    {"key": "sides", "name": "Sides", "description": "Fries, rings and small bites", "icon": "popcorn", "color": "#F4A261"},
    {"key": "drinks", "name": "Drinks", "description": "Fountain drinks, shakes and coffee", "icon": "cup-soda", "color": "#219EBC"},
    {"key": "desserts", "name": "Desserts", "description": "Something sweet to finish", "icon": "ice-cream-cone", "color": "#FF70A6"}
  ],
  "modifier_groups": [
    {"key": "combo_drink", "name": "Combo Drink", "description": "Included with every combo", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Cola", 0, true], ["Diet Cola", 0], ["Lemon-Lime Soda", 0], ["Orange Soda", 0], ["Iced Tea", 0], ["Upgrade to Milkshake", 1.50]]},
    {"key": "combo_size", "name": "Combo Size", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Regular", 0, true], ["Large Fries & Drink", 1.20]]},
    {"key": "burger_extras", "name": "Burger Extras", "description": "Make it your way", "selection_type": "multiple", "required": false, "min": 0, "max": 4,
     "options": [["Extra Cheese", 0.75], ["Bacon", 1.50], ["Jalapeños", 0.50], ["Grilled Onions", 0.50], ["Extra Patty", 2.50]]},
    {"key": "hold", "name": "Hold", "description": "Leave something off", "selection_type": "multiple", "required": false, "min": 0, "max": 4,
     "options": [["No Pickles", 0], ["No Onions", 0], ["No Tomato", 0], ["No Sauce", 0]]},
    {"key": "drink_size", "name": "Drink Size", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Small", 0], ["Medium", 0.60, true], ["Large", 1.10]]},
    {"key": "dip", "name": "Dipping Sauce", "selection_type": "multiple", "required": false, "min": 0, "max": 2,
     "options": [["Ketchup", 0], ["BBQ", 0], ["Ranch", 0], ["Honey Mustard", 0], ["Buffalo", 0.25]]}
  ],
  "items": [
    ["combos", "Classic Burger Combo", "Classic burger with regular fries and a drink", 9.49, "B", ["combo_size", "combo_drink", "burger_extras", "hold"]],
    ["combos", "Double Cheeseburger Combo", "Two patties, two slices of cheese, fries and a drink", 11.29, "BR", ["combo_size", "combo_drink", "burger_extras", "hold"]],
    ["combos", "Crispy Chicken Sandwich Combo", "Crispy fillet sandwich with fries and a drink", 10.49, "", ["combo_size", "combo_drink", "hold"]],
    ["combos", "8-Piece Nuggets Combo", "Eight nuggets, fries, a drink and two sauces", 9.19, "", ["combo_size", "combo_drink", "dip"]],
    ["burgers", "Classic Burger", "Quarter-pound patty, lettuce, tomato, pickles, onion and house sauce", 5.99, "B", ["burger_extras", "hold"]],
    ["burgers", "Double Cheeseburger", "Two patties with American cheese, pickles, ketchup and mustard", 7.79, "", ["burger_extras", "hold"]],
    ["burgers", "Bacon Smash Burger", "Smashed patty, crispy bacon, cheddar and smoky sauce", 7.49, "R", ["burger_extras", "hold"]],
    ["burgers", "Jalapeño Heat Burger", "Pepper jack, fresh jalapeños and chipotle mayo", 6.99, "S", ["burger_extras", "hold"]],
    ["burgers", "Veggie Burger", "Grilled plant-based patty with lettuce, tomato and vegan mayo", 6.49, "", ["hold"]],
    ["chicken", "Crispy Chicken Sandwich", "Buttermilk-breaded fillet, pickles and mayo on a brioche bun", 6.79, "B", ["hold"]],
    ["chicken", "Spicy Chicken Sandwich", "Fillet tossed in cayenne glaze with slaw", 6.99, "S", ["hold"]],
    ["chicken", "Chicken Nuggets (8 pc)", "White-meat nuggets, golden and crunchy", 5.49, "", ["dip"]],
    ["chicken", "Chicken Tenders (4 pc)", "Hand-breaded tenders", 6.99, "R", ["dip"]],
    ["sides", "French Fries", "Crispy skin-on fries, lightly salted", 2.99, "B", []],
    ["sides", "Onion Rings", "Beer-battered rings", 3.49, "", ["dip"]],
    ["sides", "Cheese Fries", "Fries under warm cheddar sauce", 3.99, "", []],
    ["sides", "Side Salad", "Mixed greens, cherry tomatoes and cucumber", 3.49, "", []],
    ["drinks", "Fountain Drink", "Cola, diet cola, lemon-lime or orange soda", 1.99, "", ["drink_size"]],
    ["drinks", "Iced Tea", "Freshly brewed, sweetened or unsweetened", 1.99, "", ["drink_size"]],
    ["drinks", "Chocolate Milkshake", "Thick shake with real ice cream", 3.99, "R", []],
    ["drinks", "Hot Coffee", "Medium roast", 1.79, "", []],
    ["drinks", "Bottled Water", "Still water, 500 ml", 1.49, "", []],
    ["desserts", "Soft-Serve Cone", "Vanilla soft-serve in a crispy cone", 1.49, "", []],
    ["desserts", "Apple Pie", "Flaky turnover with cinnamon apple filling", 1.99, "", []],
    ["desserts", "Cookie Sundae", "Soft-serve, crushed cookies and chocolate sauce", 3.29, "B", []]
  ],
  "tables": [
    {"section": "Dining Area", "shape": "square", "capacity": 4, "numbers": ["1", "2", "3", "4", "5", "6"]},
    {"section": "Window Bar", "shape": "bar", "capacity": 2, "numbers": ["B1", "B2", "B3", "B4"]}
  ]
}
$doc$);
