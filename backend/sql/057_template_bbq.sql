-- BBQ Joints: low-and-slow smoked meats by the pound, platters and Southern sides.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000007', $doc$
{
  "categories": [
    {"key": "meats", "name": "Smoked Meats", "description": "Post-oak smoked daily until we sell out", "icon": "flame", "color": "#AE2012"},
    {"key": "platters", "name": "Platters", "description": "Meats with two sides, pickles, onions and white bread", "icon": "utensils-crossed", "color": "#BB3E03"},
    {"key": "sandwiches", "name": "Sandwiches", "description": "Piled high on a toasted bun", "icon": "sandwich", "color": "#CA6702"},
    {"key": "sides", "name": "Sides", "description": "Southern classics", "icon": "bean", "color": "#E9D8A6"},
    {"key": "desserts", "name": "Desserts", "description": "From Grandma's recipe box", "icon": "cookie", "color": "#94D2BD"},
    {"key": "drinks", "name": "Drinks", "description": "Sweet tea and cold beer", "icon": "cup-soda", "color": "#0A9396"}
  ],
  "modifier_groups": [
    {"key": "weight", "name": "Weight", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Quarter Pound", 0, true], ["Half Pound", 6.00], ["Full Pound", 17.00]]},
    {"key": "brisket_cut", "name": "Brisket Cut", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Lean", 0], ["Moist (Fatty)", 0, true], ["Mixed", 0]]},
    {"key": "sauce", "name": "Sauce", "description": "On the side", "selection_type": "multiple", "required": false, "min": 0, "max": 2,
     "options": [["Texas Original", 0], ["Kansas City Sweet", 0], ["Carolina Vinegar", 0], ["Alabama White", 0], ["Memphis Hot", 0]]},
    {"key": "two_sides", "name": "Two Sides", "selection_type": "multiple", "required": true, "min": 2, "max": 2,
     "options": [["Mac & Cheese", 0], ["Coleslaw", 0], ["Pit Beans", 0], ["Potato Salad", 0], ["Collard Greens", 0], ["Cornbread", 0]]},
    {"key": "sandwich_side", "name": "Side", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Coleslaw", 0, true], ["Fries", 1.50], ["Mac & Cheese", 2.50]]}
  ],
  "items": [
    ["meats", "Prime Brisket", "14-hour smoked, salt-and-pepper bark", 9.00, "B", ["brisket_cut", "weight", "sauce"]],
    ["meats", "Pulled Pork", "Hickory-smoked shoulder, hand-pulled", 6.50, "", ["weight", "sauce"]],
    ["meats", "St. Louis Ribs", "Dry-rubbed, Memphis style, per quarter pound", 7.50, "R", ["weight", "sauce"]],
    ["meats", "Jalapeño Cheddar Sausage", "House-made link", 6.00, "S", ["sauce"]],
    ["meats", "Smoked Half Chicken", "Brined and smoked over pecan", 14.00, "", ["sauce"]],
    ["meats", "Burnt Ends", "Kansas City-style brisket point cubes", 10.00, "R", ["weight", "sauce"]],
    ["platters", "Two-Meat Platter", "Brisket and pulled pork with two sides", 22.00, "B", ["two_sides", "sauce"]],
    ["platters", "Three-Meat Platter", "Brisket, ribs and sausage with two sides", 28.00, "", ["two_sides", "sauce"]],
    ["platters", "Family Feast", "Two pounds of meat, four pints of sides, bread — feeds four", 89.00, "", ["sauce"]],
    ["sandwiches", "Chopped Brisket Sandwich", "With pickles and onion", 13.00, "B", ["sandwich_side", "sauce"]],
    ["sandwiches", "Pulled Pork Sandwich", "Topped with vinegar slaw", 11.50, "", ["sandwich_side", "sauce"]],
    ["sandwiches", "Hot Link Po'boy", "Sausage, peppers and Creole mustard", 11.00, "S", ["sandwich_side"]],
    ["sides", "Mac & Cheese", "Three-cheese, baked with a crust", 5.00, "B", []],
    ["sides", "Pit Beans", "Slow-cooked with brisket trimmings", 4.50, "", []],
    ["sides", "Collard Greens", "Braised with smoked turkey", 4.50, "", []],
    ["sides", "Jalapeño Cornbread", "With honey butter", 4.00, "S", []],
    ["sides", "Creamy Coleslaw", "Cool and crunchy", 3.50, "", []],
    ["desserts", "Banana Pudding", "Vanilla wafers and whipped cream", 6.00, "B", []],
    ["desserts", "Peach Cobbler", "Warm, with a biscuit crust", 6.50, "", []],
    ["desserts", "Pecan Pie", "Texas pecans, flaky crust", 6.00, "", []],
    ["drinks", "Sweet Tea", "Southern sweet, bottomless", 2.99, "B", []],
    ["drinks", "Lemonade", "Fresh-squeezed", 3.49, "", []],
    ["drinks", "Texas Lager", "Longneck bottle", 5.50, "", []],
    ["drinks", "Craft IPA", "Local, 16 oz can", 7.00, "", []]
  ],
  "tables": [
    {"section": "Picnic Tables", "shape": "rectangle", "capacity": 8, "numbers": ["1", "2", "3", "4", "5", "6"]},
    {"section": "Porch", "shape": "square", "capacity": 4, "numbers": ["P1", "P2", "P3", "P4"]}
  ]
}
$doc$);
